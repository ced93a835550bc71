#pragma once

#include <functional>

namespace dressup::render {

// The allocations made through operator new, on any thread, while `work` runs.
long allocationsDuring(const std::function<void()>& work);

}  // namespace dressup::render
