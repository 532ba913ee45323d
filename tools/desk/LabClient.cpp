#include "LabClient.h"

#include <vector>

#include "kelt.h"
#include "kelt_lab.h"

namespace desk {
namespace {

LabResult result(int status) {
  if (status == KELT_OK) return {};
  const char* detail = kelt_lab_last_error();
  std::string message = detail != nullptr && *detail != '\0' ? detail : kelt_strerror(status);
  return {false, std::move(message)};
}

// Texts of the lab grow with its cards: ask again with a larger buffer while
// the lab says the last one was too small.
template <typename Produce>
std::optional<std::string> fetchText(Produce produce, std::string* why) {
  for (size_t size = 16 * 1024; size <= 64u * 1024 * 1024; size *= 4) {
    std::vector<char> buffer(size);
    const int status = produce(buffer.data(), static_cast<int>(buffer.size()));
    if (status == KELT_OK) return std::string(buffer.data());
    if (status != KELT_E_BUFFER_TOO_SMALL) {
      if (why) *why = result(status).message;
      return std::nullopt;
    }
  }
  if (why) *why = "the lab's answer is too large";
  return std::nullopt;
}

}  // namespace

std::optional<LabSnapshot> LabClient::snapshot(std::string* why) const {
  const auto text = fetchText([](char* buf, int size) { return kelt_lab_describe(buf, size); }, why);
  if (!text) return std::nullopt;
  auto lab = parseDescription(*text, why);
  if (!lab) return std::nullopt;
  // The readers' panels, for the readers that used theirs.
  const auto panels = fetchText([](char* buf, int size) { return kelt_lab_describe_panels(buf, size); }, why);
  if (panels) addPanels(*panels, *lab);
  return lab;
}

std::optional<std::vector<CardDump>> LabClient::dump(int readerId, const std::string& slot, std::string* why) const {
  const auto text =
      fetchText([&](char* buf, int size) { return kelt_lab_dump_card(readerId, slot.c_str(), buf, size); }, why);
  if (!text) return std::nullopt;
  return parseDump(*text, why);
}

std::vector<FamilyInfo> LabClient::families() {
  std::vector<FamilyInfo> all;
  for (int i = 0; const char* name = kelt_lab_family_name(i); ++i) {
    const char* fitting = kelt_lab_family_slots(i);
    const char* description = kelt_lab_family_description(i);
    all.push_back({name, fitting ? fitting : "", description ? description : ""});
  }
  return all;
}

LabResult LabClient::addUsbReader(const std::string& version) const {
  int id = 0;
  return result(kelt_lab_add_usb_reader(version.empty() ? nullptr : version.c_str(), &id));
}

LabResult LabClient::addSerialReader(int port, int rate, const std::string& version) const {
  int id = 0;
  return result(kelt_lab_add_serial_reader(port, rate, version.empty() ? nullptr : version.c_str(), &id));
}

LabResult LabClient::removeReader(int readerId) const { return result(kelt_lab_remove_reader(readerId)); }

LabResult LabClient::setPlugged(int readerId, bool plugged) const {
  return result(kelt_lab_set_plugged(readerId, plugged ? 1 : 0));
}

LabResult LabClient::insertCard(int readerId, const std::string& slot, const std::string& family,
                                const std::string& uid, bool factory) const {
  const char* uidOrNull = uid.empty() ? nullptr : uid.c_str();
  return result(factory ? kelt_lab_insert_factory_card(readerId, slot.c_str(), family.c_str(), uidOrNull)
                        : kelt_lab_insert_card(readerId, slot.c_str(), family.c_str(), uidOrNull));
}

LabResult LabClient::removeCard(int readerId, const std::string& slot, const std::string& family) const {
  return result(kelt_lab_remove_card(readerId, slot.c_str(), family.empty() ? nullptr : family.c_str()));
}

LabResult LabClient::removeCardWithUid(int readerId, const std::string& slot, const std::string& uid) const {
  return result(kelt_lab_remove_card_uid(readerId, slot.c_str(), uid.c_str()));
}

LabResult LabClient::exportCard(int readerId, const std::string& slot, const std::string& family,
                                const std::string& path) const {
  return result(
      kelt_lab_export_card(readerId, slot.c_str(), family.empty() ? nullptr : family.c_str(), path.c_str(), nullptr));
}

LabResult LabClient::importCard(int readerId, const std::string& slot, const std::string& path, bool force,
                                bool* needsForce) const {
  const int status = kelt_lab_import_card(readerId, slot.c_str(), path.c_str(), nullptr, nullptr, -1,
                                          force ? KELT_LAB_IMPORT_FORCE : 0);
  if (needsForce) *needsForce = status == KELT_E_IMAGE_NEEDS_FORCE;
  return result(status);
}

LabResult LabClient::moveCard(int fromReader, const std::string& fromSlot, const std::string& family, int toReader,
                              const std::string& toSlot) const {
  return result(kelt_lab_move_card(fromReader, fromSlot.c_str(), family.c_str(), toReader, toSlot.c_str()));
}

LabResult LabClient::moveCardWithUid(int fromReader, const std::string& fromSlot, const std::string& uid, int toReader,
                                     const std::string& toSlot) const {
  return result(kelt_lab_move_card_uid(fromReader, fromSlot.c_str(), uid.c_str(), toReader, toSlot.c_str()));
}

}  // namespace desk
