// Must not compile: the test ScenLibClassRowWithoutIdType expects the compiler to refuse this class
// list, whose one row lacks its id type, with a message that names the class; with KY_COMPLETE_ROW
// the row is whole and compiles. The row goes through the checks every row of the scenario model's
// list goes through.
#include "ScenLib/CNorItem.h"
#include "ScenLib/ScenStreamClassList.h"

class CNorRowProbe : public CNorItem {
public:
    using CNorItem::CNorItem;
};

#ifdef KY_COMPLETE_ROW
#define PROBE_STREAM_CLASSES(X) X(CNorRowProbe, ".?AVCNorRowProbe@@", CNorItem::kType, scenstream::kItem)
#else
#define PROBE_STREAM_CLASSES(X) X(CNorRowProbe, ".?AVCNorRowProbe@@", , scenstream::kItem)
#endif
PROBE_STREAM_CLASSES(SCENLIB_CHECK_CLASS_ROW)
