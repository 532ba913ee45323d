// The desk's one way into the lab: the lab's control API, each call's status
// turned into a message a user can read. Nothing here keeps state of its own:
// the lab on disk is the truth, shared with every program that uses it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LabSnapshot.h"

namespace desk {

struct LabResult {
  bool ok = true;
  std::string message;  // why it failed, as the lab explains it
};

struct FamilyInfo {
  std::string name;
  std::string fittingSlots;  // "field" or "contact sam1 sam2 sam3"
  std::string description;
};

class LabClient {
 public:
  std::optional<LabSnapshot> snapshot(std::string* why = nullptr) const;
  std::optional<std::vector<CardDump>> dump(int readerId, const std::string& slot, std::string* why = nullptr) const;
  static std::vector<FamilyInfo> families();

  LabResult addUsbReader(const std::string& version) const;
  LabResult addSerialReader(int port, int rate, const std::string& version) const;
  LabResult removeReader(int readerId) const;
  LabResult setPlugged(int readerId, bool plugged) const;
  // uid empty: a random one. factory: the card as it leaves the factory.
  LabResult insertCard(int readerId, const std::string& slot, const std::string& family, const std::string& uid,
                       bool factory) const;
  LabResult removeCard(int readerId, const std::string& slot, const std::string& family) const;
  // The one card with that UID, of a stack in the field.
  LabResult removeCardWithUid(int readerId, const std::string& slot, const std::string& uid) const;
  // A card image to a file and back; the format follows the file's extension.
  LabResult exportCard(int readerId, const std::string& slot, const std::string& family, const std::string& path) const;
  // needsForce tells that the lab asks for force (another UID, a sector-blocking trailer).
  LabResult importCard(int readerId, const std::string& slot, const std::string& path, bool force,
                       bool* needsForce = nullptr) const;
  // Takes a card from one place to another with its memory.
  LabResult moveCard(int fromReader, const std::string& fromSlot, const std::string& family, int toReader,
                     const std::string& toSlot) const;
  LabResult moveCardWithUid(int fromReader, const std::string& fromSlot, const std::string& uid, int toReader,
                            const std::string& toSlot) const;
};

}  // namespace desk
