#pragma once
// Fits a form view's frame to the form: the frame takes the form's size, and
// stays where it is when that fits inside the main window's client area, goes
// to the area's origin when only its size fits, and takes the whole area when
// it is larger. The fine-tuning and object-monitor views call it once set up.
//
// User-interface thread only.
namespace fw {
class CScrollView;
}

void UieFitParentFrame(fw::CScrollView* view);
