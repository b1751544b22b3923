/*
 * Gathers strings, dialogs, menus and bitmaps in vectors and publishes them through one module
 * header that the framework holds by address. Each adding method stores its data on the heap,
 * appends an entry pointing to it, and calls Refresh so that the header matches the vectors again.
 */
#pragma once
// Resource tables built in a test: registered for the test's lifetime.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/resources.h"
#include "platform/win/resource.h"

namespace fwtest {

class Resources {
 public:
  // The header is filled in before it is registered, so the framework never meets one without its
  // magic and version.
  Resources() { Refresh(); fw::AddResourceTable(&module_); }
  // Runs before the members are destroyed, so the table is withdrawn while its pointers still
  // hold.
  ~Resources() { fw::RemoveResourceTable(&module_); }
  // A copy's header would point into the other object's vectors.
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  void String(int id, std::string text) {
    // The string has its own heap object because a short one keeps its characters inside itself,
    // and c_str() would dangle when texts_ grows and moves it.
    texts_.push_back(std::make_unique<std::string>(std::move(text)));
    strings_.push_back({id, texts_.back()->c_str()});
    Refresh();
  }
  // A dialog template; `items` must outlive the resources.
  void Dialog(int id, const char* caption, std::uint32_t style, std::int16_t cx, std::int16_t cy,
              const std::vector<win::ResDialogItem>& items) {
    item_lists_.push_back(std::make_unique<std::vector<win::ResDialogItem>>(items));
    dialogs_.push_back({id, caption, style, 0, 0, cx, cy, nullptr, 0, item_lists_.back()->data(),
                        static_cast<std::int32_t>(item_lists_.back()->size())});
    Refresh();
  }
  void Menu(int id, const std::vector<win::ResMenuItem>& items) {
    menu_lists_.push_back(std::make_unique<std::vector<win::ResMenuItem>>(items));
    menus_.push_back({id, menu_lists_.back()->data(), static_cast<std::int32_t>(menu_lists_.back()->size())});
    Refresh();
  }
  void Bitmap(int id, int w, int h, std::uint32_t argb) {
    // One colour fills the bitmap: 4 by 3 gives 12 equal pixels.
    pixels_.push_back(std::make_unique<std::vector<std::uint32_t>>(static_cast<std::size_t>(w * h), argb));
    bitmaps_.push_back({id, w, h, pixels_.back()->data()});
    Refresh();
  }

 private:
  // A push_back may move a vector's storage, so pointers and counts are all taken anew; module_
  // itself stays at its registered address.
  void Refresh() {
    module_ = {win::kResModuleMagic, win::kResModuleVersion, 0x0411,
               strings_.data(), static_cast<std::int32_t>(strings_.size()),
               dialogs_.data(), static_cast<std::int32_t>(dialogs_.size()),
               menus_.data(), static_cast<std::int32_t>(menus_.size()),
               bitmaps_.data(), static_cast<std::int32_t>(bitmaps_.size()),
               nullptr, 0, nullptr, 0};
  }
  win::ResModule module_{};
  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<win::ResString> strings_;
  std::vector<std::unique_ptr<std::vector<win::ResDialogItem>>> item_lists_;
  std::vector<win::ResDialog> dialogs_;
  std::vector<std::unique_ptr<std::vector<win::ResMenuItem>>> menu_lists_;
  std::vector<win::ResMenu> menus_;
  std::vector<std::unique_ptr<std::vector<std::uint32_t>>> pixels_;
  std::vector<win::ResBitmap> bitmaps_;
};

}  // namespace fwtest
