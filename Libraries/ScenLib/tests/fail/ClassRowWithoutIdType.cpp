// Must not compile: the test ScenLibClassRowWithoutIdType expects the compiler to refuse this class
// list, whose one row lacks its id type, with a message that names the class. The row goes through
// the checks every row of the scenario model's list goes through.
#include "ScenLib/CNorItem.h"
#include "ScenLib/ScenStreamClassList.h"

class CNorRowProbe : public CNorItem {
public:
    using CNorItem::CNorItem;
};

#define PROBE_STREAM_CLASSES(X) X(CNorRowProbe, ".?AVCNorRowProbe@@", , scenstream::kItem)
PROBE_STREAM_CLASSES(SCENLIB_CHECK_CLASS_ROW)
