#pragma once
// Fields of the packed records go to the comparisons by value: gtest binds
// its arguments to references, and a reference to a field that may lie
// unaligned is undefined behaviour.
template <typename T>
T ByValue(T v) {
  return v;
}
