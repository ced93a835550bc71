// What the renderer takes from the machine: painters from the CPUs the process may use.

#include <gtest/gtest.h>

#include <optional>

#include "engine/render/usable_cpus.h"

namespace dressup::render {
namespace {

TEST(UsableCpusTest, ReadsCgroupQuotas) {
  struct Case {
    const char* name;
    std::optional<double> quota;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"v2 two CPUs", quotaFromCpuMax("200000 100000\n"), 2.0},
      {"v2 half a CPU", quotaFromCpuMax("50000 100000"), 0.5},
      {"v2 no quota", quotaFromCpuMax("max 100000\n"), std::nullopt},
      {"v2 empty", quotaFromCpuMax(""), std::nullopt},
      {"v2 garbage", quotaFromCpuMax("12x 100000"), std::nullopt},
      {"v2 zero period", quotaFromCpuMax("100000 0"), std::nullopt},
      {"v1 four CPUs", quotaFromCfs("400000\n", "100000\n"), 4.0},
      {"v1 no quota", quotaFromCfs("-1\n", "100000\n"), std::nullopt},
      {"v1 unreadable", quotaFromCfs("", ""), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.quota, c.expected) << c.name;
}

TEST(UsableCpusTest, TheTighterOfMaskAndQuotaAtLeastOne) {
  EXPECT_EQ(cpusFor(15, std::nullopt), 15u);
  EXPECT_EQ(cpusFor(15, 2.0), 2u);
  EXPECT_EQ(cpusFor(2, 8.0), 2u);
  EXPECT_EQ(cpusFor(4, 0.5), 1u);
  EXPECT_EQ(cpusFor(4, 2.6), 3u);
  EXPECT_EQ(cpusFor(0, std::nullopt), 1u);
  EXPECT_GE(usableCpus(), 1u);
}

}  // namespace
}  // namespace dressup::render
