/*
 * Creates the begin and end walks over a map's stack templates; the caller owns each walk.
 */
#include "Rules/ObjectMapTypedIterator.h"

std::unique_ptr<StackTemplateWalk> ObjectMapBeginStackTemplates(const INorvastObjectMap* map) {
    return std::make_unique<StackTemplateWalk>(map);
}

std::unique_ptr<StackTemplateWalk> ObjectMapEndStackTemplates(const INorvastObjectMap* map) {
    return StackTemplateWalk::MakeEnd(map);
}
