#pragma once
// The 2D engine's map: layers in ascending number, each with its sprites in ascending (y, x) order
// and the bounding rectangle of its sprites, and the list of sprites visible for one view position
// and screen area, kept between frames and built again only when something changed. Its lists and
// its element index take their memory from two process-wide pools.
#include "Display2/C2DEngineMap.h"
#include "KyBase/refcount_ptr.h"
#include "KyBase/KyHeap.h"
#include "KyBase/KyMap.h"
#include "KyBase/KyVector.h"

class C2DEngine;
class CUIManager;
class IKyRenderer2;

class C2DEngineMapImpl : public C2DEngineMap {
public:
    C2DEngineMapImpl(C2DEngine* engine, const refcount_ptr<CUIManager>& uiManager);
    ~C2DEngineMapImpl() override;
    C2DEngineMapImpl(const C2DEngineMapImpl&) = delete;
    C2DEngineMapImpl& operator=(const C2DEngineMapImpl&) = delete;

    IKyImage2* GetElement(int32_t id) override;
    int32_t AddElement(const CKyPoint& position, int32_t layer, IKyImage2* image) override;
    bool RemoveElement(int32_t id) override;
    bool MoveElement(int32_t id, int32_t layer, const CKyPoint& position) override;
    void RemoveLayer(int32_t layer) override;
    void Clear() override;

    void Draw(IKyRenderer2* target, const CKyPoint& view, const CKyRect& area);
    C2DEngine* GetEngine() const { return m_engine; }

    // The allocators over the two pools (made on first use): lists, and the element index.
    static IKyAllocator* ListAllocator();
    static IKyAllocator* IndexAllocator();

private:
    struct Sprite {
        IKyImage2* image;
        CKyPoint position;
        CKyPoint size;
        int32_t id;
    };
    struct Layer {
        explicit Layer(int32_t n);
        int32_t number;
        KyVector<Sprite> sprites;
        CKyRect bounds;
        bool boundsDirty = true;
    };
    struct Visible {
        IKyImage2* image;
        CKyPoint position;
        bool partial;
    };

    // The layer of that number, made in its place when missing.
    Layer& LayerFor(int32_t number);
    Layer* FindLayer(int32_t number);
    // Inserts before the first sprite not less in (y, x) order: of sprites at one position the later
    // comes first.
    static void InsertSprite(Layer& layer, const Sprite& sprite);
    // Takes the sprite out of its layer (the image stays); false when not found.
    bool TakeSprite(int32_t id, Sprite* out, int32_t* layerNumber);
    void Rebuild(const CKyPoint& view, const CKyRect& area);
    void RemoveWhere(bool all, int32_t layer);

    C2DEngine* m_engine;
    refcount_ptr<CUIManager> m_uiManager;
    KyMap<int32_t, int32_t> m_index;
    int32_t m_lastId = 0;
    KyVector<Layer> m_layers;
    KyVector<Visible> m_visible;
    bool m_changed = true;
    CKyPoint m_builtView;
    CKyRect m_builtArea;
};
