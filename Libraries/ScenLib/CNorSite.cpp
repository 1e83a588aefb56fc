/*
 * Implements map sites that sell goods, hire out units, sell spells or train, on top of a shared
 * base. CNorSite::Stream handles the common fields and calls StreamSiteFields in the middle of the
 * site's open record, where each kind adds its own fields and lists. Merchant, mercenary and mage
 * lists go through StreamSiteList, which puts the count in the site's record and the entries in a
 * separate table. Entries are checked against the global data as they are streamed, whereas
 * visitors are checked against the map in IsValid.
 */
#include "ScenLib/CNorSite.h"

#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <cstring>

namespace {

// The merchant's buy flags: each item category a merchant may buy and the flag that stores it. The
// four potion categories share one flag, so one potion category bought reads back as all four; the
// categories missing here are never bought.
struct SiteBuyFlag {
    // Refers to one of the LItemCategory constants, which the table does not own.
    const LItemCategory* category;
    // May repeat in several rows, so a search by field has to go through all of them.
    const char* field;
};

// The table is built on the first call and the same one is returned from then on.
const KyVector<SiteBuyFlag>& SiteBuyFlags() {
    static const KyVector<SiteBuyFlag> flags = {
        {&LItemCategory::L_ARMOR, "BUY_ARMOR"},          {&LItemCategory::L_JEWEL, "BUY_JEWEL"},
        {&LItemCategory::L_WEAPON, "BUY_WEAPON"},        {&LItemCategory::L_BANNER, "BUY_BANNER"},
        {&LItemCategory::L_POTION_BOOST, "BUY_POTION"},  {&LItemCategory::L_POTION_HEAL, "BUY_POTION"},
        {&LItemCategory::L_POTION_REVIVE, "BUY_POTION"}, {&LItemCategory::L_POTION_PERMANENT, "BUY_POTION"},
        {&LItemCategory::L_SCROLL, "BUY_SCROLL"},        {&LItemCategory::L_WAND, "BUY_WAND"},
        {&LItemCategory::L_VALUABLE, "BUY_VALUE"}};
    return flags;
}

// The flags in the order they are streamed.
constexpr const char* kSiteBuyFields[] = {"BUY_ARMOR",  "BUY_JEWEL",  "BUY_WEAPON", "BUY_BANNER",
                                          "BUY_POTION", "BUY_SCROLL", "BUY_WAND",   "BUY_VALUE"};

// Opens a site's table; an environment that cannot serve it is an invalid stream.
void RequireSiteStream(const StreamOpener& opener) {
    if (opener.HasFailed()) ThrowInvalidStream("");
}

CStreamKeys SiteKeys(const CNorvastID& site) {
    CStreamKeys keys;
    keys.AddId("SITE_ID", site);
    return keys;
}

// A site's list: its count in `countField` of the site's record, then one record per entry in the
// site's own table keyed by the site; `streamEntry` (stream, entry) streams one record and checks it.
// Reading replaces the list; it grows as records come, so a count from the data allocates nothing by
// itself.
template <class List, class StreamEntry>
void StreamSiteList(INorvastStream& s, INorvastStreamEnv* env, const CNorvastID& site, const char* countField,
                    const char* table, List& list, StreamEntry streamEntry) {
    // The count is a field of the site's record, so this must run between BegRecord and EndRecord
    // of that record.
    const int32_t count = StreamRecordListLength(s, countField, list.size());
    StreamOpener opener(env, table, SiteKeys(site));
    RequireSiteStream(opener);
    INorvastStream& records = *opener;
    if (s.IsWriting()) {
        for (auto& entry : list)
            streamEntry(records, entry);
    } else {
        // Records are gathered aside: if one of them throws, the site keeps the list it had.
        List read;
        for (int32_t i = 0; i < count; ++i) {
            // Value-initialised for each record, so nothing carries over from the record before.
            typename List::value_type entry{};
            streamEntry(records, entry);
            read.push_back(entry);
        }
        // Reached once every record has been streamed and accepted.
        list = std::move(read);
    }
    opener.Close();
}

} // namespace

CNorSite::CNorSite(const CNorvastID& id, const LSiteCategory& category)
    : INorScenarioObject(id), IMapElement(kSide, kSide), m_category(&category), m_title(id),
      m_description(id) {
    // The starting priority of a new site; Stream sets it again from the record.
    SetAiPriority(3);
}

CNorSite::~CNorSite() = default;

// Null counts as the empty name. A name of exactly kMaxInterfaceImage characters is accepted; a
// longer one is refused and the old name stays.
bool CNorSite::SetInterfaceImage(const char* name) {
    const char* text = name ? name : "";
    if (std::strlen(text) > kMaxInterfaceImage) return false;
    m_interfaceImage = text;
    return true;
}

bool CNorSite::HasVisiter(const CNorvastID& player) const {
    return m_visiters.find(player) != m_visiters.end();
}

bool CNorSite::AddVisiter(const CScenarioVisitor&, const CNorvastID& player) {
    m_visiters.insert(player);
    return true;
}

CKyPoint CNorSite::GetLastCell() const {
    return MapElementLastCell(*this);
}

void CNorSite::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kSite, CStreamKeys());
    RequireSiteStream(opener);
    INorvastStream& s = *opener;
    s.BegRecord();
    // Streamed as a copy, so that m_id survives for the comparison with what the record holds.
    CNorvastID siteId = m_id;
    s.StreamId("SITE_ID", &siteId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (siteId != m_id) ThrowInvalidValue("SITE_ID", siteId.ToString().c_str());
    s.StreamInt("IMG_ISO", &m_isoImage);
    // The copy lets an overlong name be refused before it reaches the member. Unlike
    // SetInterfaceImage, which returns false, streaming throws.
    b_s image = m_interfaceImage;
    StreamString(s, "IMG_INTF", &image);
    if (std::strlen(image.c_str()) > kMaxInterfaceImage) ThrowInvalidValue("IMG_INTF", image.c_str());
    m_interfaceImage = image;
    s.StreamText("TXT_TITLE", &m_title);
    s.StreamText("TXT_DESC", &m_description);
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    // The column is kept for the format; the visitors live in their own table.
    CNorvastID unused;
    // An empty identifier goes out on writing, and whatever comes in on reading is dropped.
    s.StreamId("VISITER", &unused);
    int32_t priority = GetAiPriority();
    s.StreamInt("AIPRIORITY", &priority);
    SetAiPriority(priority);

    // Dispatches to the kind of site. The call has a fixed place between AIPRIORITY and the
    // visitors, and the site's record is still open, as the count fields of the lists require.
    StreamSiteFields(s, env, m_id);

    StreamVisiterSet(env, scenstream::kSiteVisitors, "SITE_ID", kCountSiteVisit, m_id, m_visiters);
    s.EndRecord();
    opener.Close();
}

void CNorSite::FillSchemaSample() {
    // One empty identifier makes the visitor set non-empty.
    m_visiters.insert(CNorvastID());
}

// Covers the area and the visitors, which need the map. Goods, units and spells are not looked at
// here; their types were checked while streaming.
bool CNorSite::IsValid(INorvastObjectMap* map) {
    if (!IsElementOnPlanRect(map, m_id, *this)) return false;
    for (const CNorvastID& player : m_visiters)
        if (!GetPlayer(map, player)) return false;
    return true;
}

CNorSiteMerchant::CNorSiteMerchant(const CNorvastID& id) : CNorSite(id, LSiteCategory::L_MERCHANT) {}

CNorSiteMerchant::~CNorSiteMerchant() = default;

void CNorSiteMerchant::FillSchemaSample() {
    // The base adds the sample visitor; leaving this call out would lose it for merchants.
    CNorSite::FillSchemaSample();
    // The sample item has an empty type, which is why the streaming check lets a schema recording
    // pass. Its count of 1 meets the lower limit for entries.
    m_goods.assign(1, CMerchantGoods{CNorvastID(), 1});
}

// Gives the end iterator when the merchant does not stock the type, so compare before
// dereferencing.
CNorSiteMerchant::const_iterator CNorSiteMerchant::FindGoods(const CNorvastID& itemType) const {
    return std::find_if(m_goods.begin(), m_goods.end(),
                        [&itemType](const CMerchantGoods& entry) { return entry.itemType == itemType; });
}

// A type already in stock is raised in its existing entry instead of getting a second one, so the
// lookups that stop at the first match see the whole amount.
bool CNorSiteMerchant::AddGoods(const CScenarioVisitor&, const CNorvastID& itemType, int32_t count) {
    for (CMerchantGoods& entry : m_goods) {
        if (entry.itemType == itemType) {
            // Summed in 64 bits: a large count must not wrap round below the limit.
            const int64_t sum = static_cast<int64_t>(entry.count) + count;
            // A stock of 2147483000 plus 1000 makes 2147484000, more than an int32_t can hold; the
            // minimum is taken first, so the cast back gets a value that fits.
            entry.count = static_cast<int32_t>(std::min<int64_t>(sum, kMaxGoodsCount));
            return true;
        }
    }
    m_goods.push_back(CMerchantGoods{itemType, count});
    return true;
}

// Takes away one piece per call: a count of 3 becomes 2, and a count of 1 removes the entry. False
// means the type was not in stock. Iterators from FindGoods may be invalid afterwards.
bool CNorSiteMerchant::RemoveGoods(const CScenarioVisitor&, const CNorvastID& itemType) {
    auto it = std::find_if(m_goods.begin(), m_goods.end(),
                           [&itemType](const CMerchantGoods& entry) { return entry.itemType == itemType; });
    if (it == m_goods.end()) return false;
    if (it->count == 1)
        m_goods.erase(it);
    else
        --it->count;
    return true;
}

bool CNorSiteMerchant::Buys(const LItemCategory& category) const {
    return m_bought.find(category) != m_bought.end();
}

void CNorSiteMerchant::StreamSiteFields(INorvastStream& s, INorvastStreamEnv* env, const CNorvastID& site) {
    const KyVector<SiteBuyFlag>& flags = SiteBuyFlags();
    // Collected aside because Buys still consults m_bought for the fields that follow.
    KySet<LItemCategory> bought;
    for (const char* field : kSiteBuyFields) {
        bool value = false;
        // A field can stand for several categories, and one of them being bought is enough to set
        // it: a merchant buying just L_POTION_HEAL streams BUY_POTION as true.
        for (const SiteBuyFlag& flag : flags)
            if (std::strcmp(flag.field, field) == 0 && Buys(*flag.category)) value = true;
        s.StreamBool(field, &value);
        // Turns a set flag back into all the categories that share it, so BUY_POTION inserts four.
        if (value)
            for (const SiteBuyFlag& flag : flags)
                if (std::strcmp(flag.field, field) == 0) bought.insert(*flag.category);
    }
    // Writing leaves the member alone, so saving does not widen a single potion category to all
    // four in memory; reading does.
    if (s.IsReading()) m_bought = std::move(bought);

    StreamSiteList(s, env, site, "QTY_ITEM", scenstream::kMerchant, m_goods,
                   [](INorvastStream& g, CMerchantGoods& entry) {
                       g.BegRecord();
                       g.StreamId("ITEM_ID", &entry.itemType);
                       g.StreamInt("ITEM_COUNT", &entry.count);
                       g.EndRecord();
                       // Applies to writing as well, so an unknown item type stops a save too. A
                       // schema recording is exempt because its sample entry names no item.
                       if (!FindItemType(entry.itemType) && !IsRecordingSchema(g))
                           ThrowScenarioFormatted("SiteMerchant: Error streaming item '%s'",
                                                  entry.itemType.ToString().c_str());
                       // An entry holds at least one piece: a sale takes the last one away with the
                       // entry, so an entry of none or fewer could never be sold out.
                       if (g.IsReading() && entry.count < 1) ThrowInvalidIntValue("ITEM_COUNT", entry.count);
                   });
    // Belongs to the site's own record, not to the goods table, and follows QTY_ITEM there.
    s.StreamBool("MISSION", &m_mission);
}

CNorSiteMercs::CNorSiteMercs(const CNorvastID& id) : CNorSite(id, LSiteCategory::L_MERCENARIES) {}

CNorSiteMercs::~CNorSiteMercs() = default;

void CNorSiteMercs::FillSchemaSample() {
    CNorSite::FillSchemaSample();
    // The default entry names no unit type; the check in StreamSiteFields passes it during a
    // schema recording.
    m_mercs.assign(1, CMercenary{});
}

// Finds the first entry of the type; the same type may be listed more than once.
CNorSiteMercs::const_iterator CNorSiteMercs::FindMerc(const CNorvastID& unitType) const {
    return std::find_if(m_mercs.begin(), m_mercs.end(),
                        [&unitType](const CMercenary& entry) { return entry.unitType == unitType; });
}

// Appends without looking for the type, so two units of one type are two entries. The list is not
// sorted here.
void CNorSiteMercs::AddMerc(const CNorvastID& unitType, bool unique) {
    m_mercs.push_back(CMercenary{unitType, unique});
}

// Removes one entry, the first of the type, so further units of that type stay for hire. False
// means there was none, and the list is then neither changed nor sorted.
bool CNorSiteMercs::RemoveMerc(const CScenarioVisitor&, const CNorvastID& unitType) {
    auto it = std::find_if(m_mercs.begin(), m_mercs.end(),
                           [&unitType](const CMercenary& entry) { return entry.unitType == unitType; });
    if (it == m_mercs.end()) return false;
    m_mercs.erase(it);
    // The sort moves entries, so positions and iterators taken before the removal no longer hold.
    // Being stable, it keeps units that compare equal in their previous order.
    std::stable_sort(m_mercs.begin(), m_mercs.end(), [](const CMercenary& a, const CMercenary& b) {
        return OrderUnitTypesByNameAndLevel(a.unitType, b.unitType);
    });
    return true;
}

void CNorSiteMercs::StreamSiteFields(INorvastStream& s, INorvastStreamEnv* env, const CNorvastID& site) {
    StreamSiteList(s, env, site, "QTY_UNIT", scenstream::kMercenaries, m_mercs,
                   [](INorvastStream& m, CMercenary& entry) {
                       m.BegRecord();
                       // Two fields, the unit and its level, go through the one identifier in the
                       // entry, so the type is looked up after both have been streamed.
                       StreamUnitLevel(m, &entry.unitType, "UNIT_ID", "UNIT_LEVEL");
                       m.StreamBool("UNIT_UNIQ", &entry.unique);
                       m.EndRecord();
                       if (!FindGlobalUnitType(entry.unitType) && !IsRecordingSchema(m))
                           ThrowScenarioFormatted("SiteMerc: Error streaming unit '%s'",
                                                  entry.unitType.ToString().c_str());
                   });
}

CNorSiteMage::CNorSiteMage(const CNorvastID& id) : CNorSite(id, LSiteCategory::L_MAGE_TOWER) {}

CNorSiteMage::~CNorSiteMage() = default;

void CNorSiteMage::FillSchemaSample() {
    CNorSite::FillSchemaSample();
    // An empty spell identifier gives the list its one sample record.
    m_spells.assign(1, CNorvastID());
}

CNorSiteMage::const_iterator CNorSiteMage::FindSpell(const CNorvastID& spell) const {
    return std::find(m_spells.begin(), m_spells.end(), spell);
}

// Each spell is listed once: adding it a second time returns false and changes nothing, unlike
// goods, where the count rises, and mercenaries, where a second entry appears.
bool CNorSiteMage::AddSpell(const CScenarioVisitor&, const CNorvastID& spell) {
    if (FindSpell(spell) != m_spells.end()) return false;
    m_spells.push_back(spell);
    return true;
}

// Erasing keeps the order of the remaining spells.
bool CNorSiteMage::RemoveSpell(const CScenarioVisitor&, const CNorvastID& spell) {
    auto it = std::find(m_spells.begin(), m_spells.end(), spell);
    if (it == m_spells.end()) return false;
    m_spells.erase(it);
    return true;
}

void CNorSiteMage::StreamSiteFields(INorvastStream& s, INorvastStreamEnv* env, const CNorvastID& site) {
    const CGlobalData* globals = GlobalDataGet();
    // Fetched once for the whole list. Without global data the table is null and the first spell
    // throws, except during a schema recording; an empty list streams without it.
    const CGlobalObjectTable* table = globals ? globals->GetSpells() : nullptr;
    StreamSiteList(s, env, site, "QTY_SPELL", scenstream::kMage, m_spells,
                   [table](INorvastStream& m, CNorvastID& spell) {
                       m.BegRecord();
                       m.StreamId("SPELL_ID", &spell);
                       m.EndRecord();
                       if ((!table || !table->Find(spell)) && !IsRecordingSchema(m))
                           ThrowScenarioFormatted("SiteMage: Error streaming spell '%s'",
                                                  spell.ToString().c_str());
                   });
}

CNorSiteTrainer::CNorSiteTrainer(const CNorvastID& id) : CNorSite(id, LSiteCategory::L_TRAINER) {}

CNorSiteTrainer::~CNorSiteTrainer() = default;

// A trainer adds nothing to the common fields: no count in the site's record and no table of its
// own.
void CNorSiteTrainer::StreamSiteFields(INorvastStream&, INorvastStreamEnv*, const CNorvastID&) {}

CNorSite* GetSite(const INorvastObjectMap* map, const CNorvastID& site) {
    // Accepts every class derived from CNorSite, so callers need not know the kind of site. The
    // dynamic_cast gives null both for an identifier not found and for an object of another class.
    return map ? dynamic_cast<CNorSite*>(map->FindObject(site)) : nullptr;
}

CNorSite* GetSiteForChange(INorvastObjectMap* map, const CNorvastID& site) {
    // The lookup proves that the object is a site, which the unchecked cast below depends on.
    if (!GetSite(map, site)) return nullptr;
    return static_cast<CNorSite*>(map->FindObjectForChange(site));
}

int CountMerchantGoodsEntries(const INorvastObjectMap* map) {
    int entries = 0;
    if (!map) return entries;
    // The iterator visits sites of all kinds, since they share one identifier type; the cast
    // inside picks out the merchants and the others add nothing.
    for (iterator_omap it(map, kIdTypeSite); !it.IsEnd(); it.Next())
        if (const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(it.GetObject()))
            entries += merchant->SiteGoodsCount();
    return entries;
}
