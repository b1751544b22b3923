#pragma once
// The pictures of the module that are drawn by rule, each into a zeroed
// buffer of its size (resources/mqd9/detail/tables.h gives sizes and order).
// The build's own program write_pictures.cpp runs them once and writes the
// pixels as the module's constant tables.
#include <cstdint>

#include "resources/mqd9/detail/tables.h"

namespace rsc::mqd9 {

// Picture `index` of gGearPictures (0 to kGearPictureCount - 1).
void DrawGearPicture(int index, std::uint32_t* px);
// The command row's sheet (gCommandSheet).
void DrawCommandSheet(std::uint32_t* px);
// The picture `which` of gParamPictures.
void DrawParamPicture(ParamPicture which, std::uint32_t* px);
// The test-run dialogs' picture `which`, of its size in kTrialPictureSizes.
void DrawTrialPicture(TrialPicture which, std::uint32_t* px);

}  // namespace rsc::mqd9
