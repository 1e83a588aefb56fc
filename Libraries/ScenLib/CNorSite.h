#pragma once
// The sites on the map that a player's stack can visit: a merchant that sells items and buys items
// of chosen categories, a mercenary camp that hires out units, a mage tower that sells spells and a
// trainer. Each is a 3 x 3 element with a title, a description, two images and the set of players
// that visited it; each kind streams its goods into a table of its own.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "ScenLib/IAiPriority.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>

class CScenarioVisitor;
class INorvastStream;

class CNorSite : public INorScenarioObject, public IMapElement, public IAiPriority {
public:
    static constexpr int kType = kIdTypeSite;
    static constexpr int32_t kSide = 3;
    // The longest interface image name.
    static constexpr size_t kMaxInterfaceImage = 8;

    CNorSite(const CNorvastID& id, const LSiteCategory& category);
    ~CNorSite() override;
    CNorSite(const CNorSite&) = delete;
    CNorSite& operator=(const CNorSite&) = delete;

    // Fixed by the kind, never streamed.
    const LSiteCategory& GetCategory() const { return *m_category; }
    const char* GetTitle() const { return m_title.c_str(); }
    const ScenarioText& GetTitleText() const { return m_title; }
    const ScenarioText& GetDescription() const { return m_description; }
    int32_t GetIsoImage() const { return m_isoImage; }
    const char* GetInterfaceImage() const { return m_interfaceImage.c_str(); }
    const KySet<CNorvastID>& GetVisiters() const { return m_visiters; }

    // Set when the scenario is made.
    void SetTitle(const char* text) { m_title.SetText(text); }
    void SetDescription(const char* text) { m_description.SetText(text); }
    void SetIsoImage(int32_t image) { m_isoImage = image; }
    // Refused (false, nothing changes) for a name longer than kMaxInterfaceImage.
    bool SetInterfaceImage(const char* name);

    bool HasVisiter(const CNorvastID& player) const;
    // Inserts the player (nothing changes when it is there already); true.
    bool AddVisiter(const CScenarioVisitor& visitor, const CNorvastID& player);
    // Position + size - 1 on both axes.
    CKyPoint GetLastCell() const;

    // Stream "SSite.dbf": "SITE_ID", "IMG_ISO", "IMG_INTF", "TXT_TITLE", "TXT_DESC", "POS_X"/"POS_Y",
    // "VISITER" (written empty, its value dropped when read), "AIPRIORITY", the kind's own fields,
    // then the visitors in "SSiteV.dbf" ("SITE_ID", "VISITER", count SITE_VISIT).
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // Every cell of the area holds the site in the plan, and every visitor is a player of the map.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

protected:
    // The kind's own fields, inside the site's record.
    virtual void StreamSiteFields(INorvastStream& stream, INorvastStreamEnv* env, const CNorvastID& site) = 0;

private:
    const LSiteCategory* m_category;
    ScenarioText m_title;
    ScenarioText m_description;
    b_s m_interfaceImage;
    KySet<CNorvastID> m_visiters;
    int32_t m_isoImage = 0;
};

struct CMerchantGoods {
    CNorvastID itemType;
    int32_t count = 0;
};

class CNorSiteMerchant : public CNorSite {
public:
    using Goods = KyVector<CMerchantGoods>;
    using const_iterator = Goods::const_iterator;
    // The most pieces that adding to an entry leaves in it.
    static constexpr int32_t kMaxGoodsCount = 9999;

    explicit CNorSiteMerchant(const CNorvastID& id);
    ~CNorSiteMerchant() override;
    void FillSchemaSample() override;

    int32_t SiteGoodsCount() const { return static_cast<int32_t>(m_goods.size()); }
    const_iterator SiteGoodsBegin() const { return m_goods.begin(); }
    const_iterator SiteGoodsEnd() const { return m_goods.end(); }

    // The entry of the item type, or SiteGoodsEnd.
    const_iterator FindGoods(const CNorvastID& itemType) const;
    // An entry of the item type grows by `count`, up to kMaxGoodsCount; otherwise a new entry of
    // `count` pieces goes at the end. True.
    bool AddGoods(const CScenarioVisitor& visitor, const CNorvastID& itemType, int32_t count);
    // Removes one piece; an entry of one piece goes. False when there is no entry of the type.
    bool RemoveGoods(const CScenarioVisitor& visitor, const CNorvastID& itemType);

    bool GetMission() const { return m_mission; }
    void SetMission(bool mission) { m_mission = mission; }

    // The item categories the merchant buys.
    const KySet<LItemCategory>& GetBoughtCategories() const { return m_bought; }
    bool Buys(const LItemCategory& category) const;
    void AddBoughtCategory(const LItemCategory& category) { m_bought.insert(category); }
    void ClearBoughtCategories() { m_bought.clear(); }

protected:
    // The buy flags, "QTY_ITEM" with the goods in "SMerch.dbf" ("ITEM_ID", "ITEM_COUNT" under the key
    // "SITE_ID"), "MISSION".
    void StreamSiteFields(INorvastStream& stream, INorvastStreamEnv* env, const CNorvastID& site) override;

private:
    Goods m_goods;
    KySet<LItemCategory> m_bought;
    bool m_mission = false;
};

struct CMercenary {
    CNorvastID unitType;
    bool unique = false;
};

class CNorSiteMercs : public CNorSite {
public:
    using Mercenaries = KyVector<CMercenary>;
    using const_iterator = Mercenaries::const_iterator;

    explicit CNorSiteMercs(const CNorvastID& id);
    ~CNorSiteMercs() override;
    void FillSchemaSample() override;

    int32_t SiteGoodsCount() const { return static_cast<int32_t>(m_mercs.size()); }
    const_iterator SiteGoodsBegin() const { return m_mercs.begin(); }
    const_iterator SiteGoodsEnd() const { return m_mercs.end(); }

    // The first entry of the unit type, or SiteGoodsEnd.
    const_iterator FindMerc(const CNorvastID& unitType) const;
    // Set when the scenario is made: appends an entry.
    void AddMerc(const CNorvastID& unitType, bool unique);
    // Erases the first entry of the type and orders the rest by unit name, then level (equal ones
    // keep their order). False when no entry has the type.
    bool RemoveMerc(const CScenarioVisitor& visitor, const CNorvastID& unitType);

protected:
    // "QTY_UNIT" and the entries in "SMercs.dbf" ("UNIT_ID"/"UNIT_LEVEL", "UNIT_UNIQ" under the key
    // "SITE_ID").
    void StreamSiteFields(INorvastStream& stream, INorvastStreamEnv* env, const CNorvastID& site) override;

private:
    Mercenaries m_mercs;
};

class CNorSiteMage : public CNorSite {
public:
    using Spells = KyVector<CNorvastID>;
    using const_iterator = Spells::const_iterator;

    explicit CNorSiteMage(const CNorvastID& id);
    ~CNorSiteMage() override;
    void FillSchemaSample() override;

    int32_t SiteGoodsCount() const { return static_cast<int32_t>(m_spells.size()); }
    const_iterator SiteGoodsBegin() const { return m_spells.begin(); }
    const_iterator SiteGoodsEnd() const { return m_spells.end(); }

    const_iterator FindSpell(const CNorvastID& spell) const;
    // Appends the spell; false when it is listed already.
    virtual bool AddSpell(const CScenarioVisitor& visitor, const CNorvastID& spell);
    // False when the spell is not listed.
    virtual bool RemoveSpell(const CScenarioVisitor& visitor, const CNorvastID& spell);

protected:
    // "QTY_SPELL" and the spells in "SMage.dbf" ("SPELL_ID" under the key "SITE_ID").
    void StreamSiteFields(INorvastStream& stream, INorvastStreamEnv* env, const CNorvastID& site) override;

private:
    Spells m_spells;
};

class CNorSiteTrainer : public CNorSite {
public:
    explicit CNorSiteTrainer(const CNorvastID& id);
    ~CNorSiteTrainer() override;

protected:
    // A trainer has no fields of its own.
    void StreamSiteFields(INorvastStream& stream, INorvastStreamEnv* env, const CNorvastID& site) override;
};

// The site of that identifier, of any kind; null when the identifier names none.
CNorSite* GetSite(const INorvastObjectMap* map, const CNorvastID& site);
CNorSite* GetSiteForChange(INorvastObjectMap* map, const CNorvastID& site);
// The number of goods entries of every merchant of the map (entries, not pieces).
int CountMerchantGoodsEntries(const INorvastObjectMap* map);
