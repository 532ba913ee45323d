// What every card family of the family table must do in the lab: go into
// each slot it fits and no other, dump its memory, last on disk so that
// another process reads it back as it was, and come out again. A new family
// runs through these by its row alone.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;
using kelt_test::run_program;

int family_count() {
  int count = 0;
  while (kelt_lab_family_name(count) != nullptr) ++count;
  return count;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

std::string dump(const char* slot) {
  std::string text(64 * 1024, '\0');
  if (kelt_lab_dump_card(1, slot, text.data(), static_cast<int>(text.size())) != KELT_OK) return "";
  return text.c_str();
}

class EveryFamily : public LabFixture, public ::testing::WithParamInterface<int> {
 protected:
  const char* name() const { return kelt_lab_family_name(GetParam()); }
  std::vector<std::string> slots() const { return words(kelt_lab_family_slots(GetParam())); }
  // Reader 1 of the default lab, with none of its cards.
  static void empty_default_reader() {
    ASSERT_EQ(kelt_lab_reset(), KELT_OK);
    for (const char* slot : {"field", "contact", "sam1", "sam2", "sam3"}) kelt_lab_remove_card(1, slot, nullptr);
  }
};

TEST(FamilyTable, NamesAreUniqueAndEveryRowSaysWhereItsCardsGo) {
  const std::vector<std::string> all_slots = {"field", "contact", "sam1", "sam2", "sam3"};
  std::vector<std::string> names;
  for (int i = 0; i < family_count(); ++i) {
    const std::string name = kelt_lab_family_name(i);
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    names.push_back(name);
    EXPECT_NE(std::string(kelt_lab_family_description(i)), "") << name;
    const auto slots = words(kelt_lab_family_slots(i));
    EXPECT_FALSE(slots.empty()) << name;
    for (const auto& slot : slots) EXPECT_EQ(std::count(all_slots.begin(), all_slots.end(), slot), 1) << name;
  }
  EXPECT_EQ(kelt_lab_family_name(family_count()), nullptr);
  EXPECT_EQ(kelt_lab_family_slots(-1), nullptr);
  EXPECT_EQ(kelt_lab_family_description(family_count()), nullptr);
}

TEST_P(EveryFamily, GoesInWhereItFitsAndNowhereElse) {
  empty_default_reader();
  const auto fitting = slots();
  for (const char* slot : {"field", "contact", "sam1", "sam2", "sam3"}) {
    const bool fits = std::count(fitting.begin(), fitting.end(), slot) == 1;
    EXPECT_EQ(kelt_lab_insert_card(1, slot, name(), nullptr), fits ? KELT_OK : KELT_E_LAB_WRONG_SLOT) << slot;
    if (!fits) {
      EXPECT_EQ(dump(slot), "") << slot << ": a refused insert changes nothing";
    }
  }
  // A field holds a stack of cards, every other place one.
  EXPECT_EQ(kelt_lab_insert_card(1, fitting.front().c_str(), name(), nullptr),
            fitting.front() == "field" ? KELT_OK : KELT_E_LAB_SLOT_TAKEN);
}

TEST_P(EveryFamily, DumpsLastsOnDiskAndComesOut) {
  const std::string slot = slots().front();
  for (const bool factory : {false, true}) {
    SCOPED_TRACE(factory ? "factory card" : "preset card");
    empty_default_reader();
    const auto insert = factory ? kelt_lab_insert_factory_card : kelt_lab_insert_card;
    ASSERT_EQ(insert(1, slot.c_str(), name(), nullptr), KELT_OK) << kelt_lab_last_error();
    const std::string dumped = dump(slot.c_str());
    EXPECT_EQ(dumped.rfind(std::string(name()) + " uid ", 0), 0u) << dumped;
    EXPECT_GT(dumped.size(), std::string(name()).size() + 20) << "the dump shows the memory";

    // Another process reads the card files afresh.
    const auto other = run_program(KELTLAB_PATH, {"dump", "1", slot});
    EXPECT_EQ(other.exit_status, 0) << other.err;
    EXPECT_EQ(other.out, dumped);

    ASSERT_EQ(kelt_lab_remove_card(1, slot.c_str(), name()), KELT_OK);
    EXPECT_EQ(dump(slot.c_str()), "");
    EXPECT_EQ(kelt_lab_remove_card(1, slot.c_str(), name()), KELT_E_LAB_SLOT_EMPTY);
    EXPECT_EQ(run_program(KELTLAB_PATH, {"dump", "1", slot}).out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Lab, EveryFamily, ::testing::Range(0, family_count()),
                         [](const ::testing::TestParamInfo<int>& row) {
                           std::string name = kelt_lab_family_name(row.param);
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
