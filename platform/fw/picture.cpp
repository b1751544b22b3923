// Picture objects from bitmaps and bitmap resources.
#include "platform/fw/picture.h"

namespace fw {

// The returned pointer shares ownership with the value, so the picture stays alive after the value
// goes.
std::shared_ptr<const Picture> PictureOf(const Variant& value) {
  if (!value.IsObject()) return nullptr;
  return std::dynamic_pointer_cast<const Picture>(value.ToObject());
}

bool CPictureHolder::CreateFromBitmap(UINT id) {
  CBitmap bitmap;
  // A failed load leaves the picture already held in place.
  if (!bitmap.LoadBitmap(id)) return false;
  return CreateFromBitmap(bitmap);
}

bool CPictureHolder::CreateFromBitmap(const CBitmap& bitmap) {
  if (!bitmap.Data()) return false;
  picture_ = std::make_shared<Picture>(bitmap.Data());
  return true;
}

}  // namespace fw
