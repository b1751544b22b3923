#pragma once
// Picture objects: pictures that travel through dispatch calls by reference
// (a grid cell's picture), made from bitmap resources or bitmaps. The pixels
// are shared and never change once made.
#include <memory>

#include "platform/fw/dc.h"
#include "platform/fw/dispatch.h"

namespace fw {

class Picture : public DispObject {
 public:
  explicit Picture(std::shared_ptr<const BitmapData> bitmap) : bitmap_(std::move(bitmap)) {}
  const std::shared_ptr<const BitmapData>& Bitmap() const { return bitmap_; }
  CSize Size() const { return bitmap_ ? CSize(bitmap_->width, bitmap_->height) : CSize(); }

 private:
  std::shared_ptr<const BitmapData> bitmap_;
};

// The picture of a dispatch value, or null (an empty value, or another object).
std::shared_ptr<const Picture> PictureOf(const Variant& value);

// Holds one picture object, as the framework's picture holder does.
class CPictureHolder {
 public:
  // From bitmap resource `id` of the resources in force; false when there is none.
  bool CreateFromBitmap(UINT id);
  bool CreateFromBitmap(const CBitmap& bitmap);
  void CreateEmpty() { picture_.reset(); }
  // The picture as it is passed by reference (empty: no picture).
  std::shared_ptr<DispObject> GetPictureDispatch() const { return picture_; }
  const Picture* Get() const { return picture_.get(); }

 private:
  std::shared_ptr<Picture> picture_;
};

}  // namespace fw
