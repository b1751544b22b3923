#pragma once
// The loader shell's entry into this library: registers every control's painter.
extern "C" void V9RegisterOutsidePainters();
