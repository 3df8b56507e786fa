// ImageRegistry.cpp - the registered image registry.
#include "framework/graphics/ImageRegistry.h"

namespace Orvo {

namespace {
ImageRegistry* gCurrentRegistry = nullptr;
}  // namespace

ImageRegistry* ImageRegistry::Current() { return gCurrentRegistry; }

void ImageRegistry::SetCurrent(ImageRegistry* registry) { gCurrentRegistry = registry; }

}  // namespace Orvo
