// The card operating system engine (cos.hpp gives the command set): the file
// tree, the volatile state of a session, one dispatch table of instructions,
// and the saved form of the tree.
#include "cos.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "../../hex.hpp"
#include "des.hpp"

namespace kelt::cos {

using Status = uint16_t;  // a status word; 9000 or the error

namespace {

constexpr size_t kHeaderSize = 4;
constexpr size_t kMacSize = 4;
constexpr size_t kMaxData = 256;
constexpr uint8_t kClaSecureBit = 0x04;
constexpr uint8_t kRightAlways = 0xF0;
constexpr size_t kPurseCost = 16;
constexpr size_t kKeyRecordHeader = 5;
constexpr size_t kMaxFilesPerDf = 64;
constexpr size_t kMaxDfDepth = 4;  // DF levels below the MF
constexpr size_t kMinDfName = 5;
constexpr size_t kMaxDfName = 16;
// INITIALIZE's P2 names the application: 01 the electronic deposit, 02 the
// electronic purse. Their transaction types: loads 01 and 02, purchases 05 and 06.
constexpr uint8_t kDeposit = 0x01;
constexpr uint8_t kPurse = 0x02;
constexpr uint8_t kPurchaseTypeOffset = 0x04;

uint8_t base_type(uint8_t type) { return type & 0x3F; }
bool is_record_type(uint8_t base) {
  return base == kTypeFixedRecords || base == kTypeVariableRecords || base == kTypeCyclicRecords;
}
bool known_type(uint8_t base) {
  return base == kTypeDf || base == kTypeKeyFile || base == kTypeBinary || is_record_type(base) || base == kTypePurse;
}
bool known_key_type(uint8_t type) {
  switch (type) {
    case kKeyExternal:
    case kKeyPin:
    case kKeyLineProtection:
    case kKeyPinUnblock:
    case kKeyPinReload:
    case kKeyInternal:
    case kKeyPurchase:
    case kKeyLoad:
    case kKeyDesEncrypt:
    case kKeyDesDecrypt:
    case kKeyDesMac:
      return true;
    default:
      return false;
  }
}
bool key_length_ok(uint8_t type, size_t length) {
  if (type == kKeyPin) return length >= 2 && length <= 8;
  return length == 8 || length == 16;
}

// An access byte XY is met when Y <= state <= X.
bool met(uint8_t right, uint8_t state) { return (right & 0x0F) <= state && state <= (right >> 4); }

uint32_t be32(std::span<const uint8_t> b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}
void put_be(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
  for (size_t i = bytes; i-- > 0;) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// --- The file tree -------------------------------------------------------------

struct Key {
  uint8_t type = 0, id = 0, use = kRightAlways, change = kRightAlways, b3 = 0, b4 = 0;
  std::vector<uint8_t> value;

  uint8_t tries_left() const { return b4 & 0x0F; }
  uint8_t tries_allowed() const { return b4 >> 4; }
};

struct Node {
  uint16_t fid = 0;
  uint8_t type = 0;  // as created, with the secure-messaging bits
  uint8_t sfi = 0;
  // DF: create, erase. Key file: add-key. Elementary files: read, write.
  // Purse: read, use.
  uint8_t right1 = kRightAlways, right2 = kRightAlways;
  uint16_t space = 0;  // DF and key file
  std::vector<uint8_t> name;
  std::vector<std::unique_ptr<Node>> children;
  Node* parent = nullptr;
  std::vector<Key> keys;
  std::vector<uint8_t> data;  // binary
  uint8_t record_count = 0, record_length = 0;
  // Fixed: every record; variable: every slot (empty: never written);
  // cyclic: the records written, newest first.
  std::vector<std::vector<uint8_t>> records;
  uint32_t balance = 0;
  uint16_t online_counter = 0, offline_counter = 0;

  uint8_t base() const { return base_type(type); }
  bool is_df() const { return base() == kTypeDf; }
  bool needs_mac() const { return (type & kNeedsMac) != 0; }
  bool enciphered() const { return (type & (kNeedsMac | kNeedsEncryption)) == (kNeedsMac | kNeedsEncryption); }

  // What the file takes from its DF's space.
  size_t cost() const {
    switch (base()) {
      case kTypeDf:
      case kTypeKeyFile:
        return space;
      case kTypeBinary:
        return data.size();
      case kTypePurse:
        return kPurseCost;
      default:
        return size_t{record_count} * record_length;
    }
  }
  size_t used() const {
    size_t total = 0;
    if (base() == kTypeKeyFile) {
      for (const Key& key : keys) total += kKeyRecordHeader + key.value.size();
    } else {
      for (const auto& child : children) total += child->cost();
    }
    return total;
  }
  Node* child(uint16_t id) const {
    for (const auto& c : children)
      if (c->fid == id) return c.get();
    return nullptr;
  }
  Node* first_of(uint8_t wanted_base) const {
    for (const auto& c : children)
      if (c->base() == wanted_base) return c.get();
    return nullptr;
  }
  Node* by_sfi(uint8_t wanted) const {
    for (const auto& c : children)
      if (!c->is_df() && c->sfi == wanted) return c.get();
    return nullptr;
  }
  Key* key(uint8_t key_type, uint8_t id) {
    Node* file = first_of(kTypeKeyFile);
    if (file == nullptr) return nullptr;
    for (Key& k : file->keys)
      if (k.type == key_type && k.id == id) return &k;
    return nullptr;
  }
  Key* first_key(uint8_t key_type) {
    Node* file = first_of(kTypeKeyFile);
    if (file == nullptr) return nullptr;
    for (Key& k : file->keys)
      if (k.type == key_type) return &k;
    return nullptr;
  }
  // Until a DF's key file holds an external authentication key, its create,
  // erase and add-key rights are open (cos.hpp).
  bool rights_enforced() const {
    const Node* file = first_of(kTypeKeyFile);
    if (file == nullptr) return false;
    return std::any_of(file->keys.begin(), file->keys.end(), [](const Key& k) { return k.type == kKeyExternal; });
  }
  size_t depth() const {
    size_t levels = 0;
    for (const Node* n = parent; n != nullptr; n = n->parent) ++levels;
    return levels;
  }
};

// --- A session's volatile state --------------------------------------------------

struct PurseSession {
  bool load = true;
  uint8_t transaction_type = 0;
  std::vector<uint8_t> key;
  uint32_t amount = 0;
  std::array<uint8_t, 6> terminal{};
  std::array<uint8_t, 4> random{};
  uint16_t counter = 0;
};

struct FileSystem {
  std::unique_ptr<Node> mf;
  Node* df = nullptr;
  Node* ef = nullptr;
  uint8_t mf_state = 0, df_state = 0;
  std::optional<std::vector<uint8_t>> challenge;
  std::optional<PurseSession> purse;
  std::vector<uint8_t> held;  // for GET RESPONSE
  bool changed = false;
  std::mt19937 random{std::random_device{}()};
  std::function<uint8_t()> random_source;  // tests and benches choose the card's random bytes

  uint8_t next_random() { return random_source ? random_source() : static_cast<uint8_t>(random()); }

  uint8_t& state() { return df == mf.get() ? mf_state : df_state; }
  void enter(Node* dir) {
    df = dir;
    ef = nullptr;
    df_state = 0;
    if (dir == mf.get()) mf_state = 0;
    challenge.reset();
  }
};

namespace {

// --- Commands ---------------------------------------------------------------------

struct Apdu {
  uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0;
  std::span<const uint8_t> data;
  bool has_le = false;
  size_t le = 0;  // 1-256 when has_le
  bool secured = false;
  des::Block iv{};  // of the secure-messaging MAC, for the answer's
  std::optional<PurseSession> purse;
};

struct Reply {
  std::array<uint8_t, kMaxData> bytes{};
  size_t size = 0;
  void put(std::span<const uint8_t> data) {
    const size_t n = std::min(data.size(), bytes.size() - size);
    std::copy_n(data.begin(), n, bytes.begin() + static_cast<long>(size));
    size += n;
  }
  void put_be(uint64_t value, size_t count) {
    for (size_t i = count; i-- > 0 && size < bytes.size();) bytes[size++] = static_cast<uint8_t>(value >> (8 * i));
  }
};

using Handler = Status (*)(FileSystem&, Apdu&, Reply&);

des::Block challenge_block(const std::vector<uint8_t>& challenge) {
  des::Block block{};
  std::copy_n(challenge.begin(), std::min(challenge.size(), block.size()), block.begin());
  return block;
}

des::Block challenge_iv(const std::vector<uint8_t>& challenge) {
  des::Block iv{};
  std::copy_n(challenge.begin(), std::min<size_t>(challenge.size(), 4), iv.begin());
  return iv;
}

// A wrong PIN or key: one try less; blocked at none.
Status count_failure(FileSystem& fs, Key& key) {
  if (key.tries_left() > 0) key.b4 = static_cast<uint8_t>((key.b4 & 0xF0) | (key.tries_left() - 1));
  fs.changed = true;
  return static_cast<Status>(kSwVerifyFailed | key.tries_left());
}

void count_success(FileSystem& fs, Key& key) {
  const auto restored = static_cast<uint8_t>((key.b4 & 0xF0) | key.tries_allowed());
  if (restored != key.b4) {
    key.b4 = restored;
    fs.changed = true;
  }
  fs.state() = key.b3 & 0x0F;
}

// --- Selection and authentication --------------------------------------------------

bool df_named(const Node& node, std::span<const uint8_t> name, Node*& found) {
  if (node.is_df() && !node.name.empty() && std::equal(node.name.begin(), node.name.end(), name.begin(), name.end())) {
    found = const_cast<Node*>(&node);
    return true;
  }
  for (const auto& c : node.children)
    if (df_named(*c, name, found)) return true;
  return false;
}

Status select(FileSystem& fs, Apdu& c, Reply&) {
  if (c.p1 == 0x04) {
    if (c.p2 != 0x00) return kSwBadP1P2;
    if (c.data.empty() || c.data.size() > kMaxDfName) return kSwWrongLength;
    Node* found = nullptr;
    if (!df_named(*fs.mf, c.data, found)) return kSwFileNotFound;
    fs.enter(found);
    return kSwOk;
  }
  if (c.p1 != 0x00 || c.p2 != 0x00) return kSwBadP1P2;
  if (c.data.size() != 2) return kSwWrongLength;
  const auto id = static_cast<uint16_t>(c.data[0] << 8 | c.data[1]);
  Node* found = nullptr;
  if (id == kMfId) {
    found = fs.mf.get();
  } else if (id == fs.df->fid) {
    found = fs.df;
  } else {
    found = fs.df->child(id);
    if (found == nullptr && fs.df->parent != nullptr) {
      Node* sibling = fs.df->parent->child(id);
      if (sibling != nullptr && sibling->is_df()) found = sibling;
    }
  }
  if (found == nullptr) return kSwFileNotFound;
  if (found->is_df()) {
    fs.enter(found);
  } else {
    fs.ef = found;
  }
  return kSwOk;
}

Status get_challenge(FileSystem& fs, Apdu& c, Reply& r) {
  if (c.p1 != 0 || c.p2 != 0) return kSwBadP1P2;
  if (!c.data.empty() || !c.has_le || (c.le != 4 && c.le != 8)) return kSwWrongLength;
  std::vector<uint8_t> challenge(c.le);
  for (auto& b : challenge) b = fs.next_random();
  r.put(challenge);
  fs.challenge = std::move(challenge);
  return kSwOk;
}

Status external_authenticate(FileSystem& fs, Apdu& c, Reply&) {
  const auto challenge = std::exchange(fs.challenge, std::nullopt);
  if (c.p1 != 0) return kSwBadP1P2;
  if (c.data.size() != des::kBlockSize) return kSwWrongLength;
  Key* key = fs.df->key(kKeyExternal, c.p2);
  if (key == nullptr) return kSwDataNotFound;
  if (key->tries_left() == 0) return kSwBlocked;
  if (!met(key->use, fs.state())) return kSwSecurityNotSatisfied;
  if (!challenge) return kSwReferenceInvalid;
  const des::Block expected = des::encrypt(key->value, challenge_block(*challenge));
  if (!std::equal(expected.begin(), expected.end(), c.data.begin())) return count_failure(fs, *key);
  count_success(fs, *key);
  return kSwOk;
}

Status verify(FileSystem& fs, Apdu& c, Reply&) {
  if (c.p1 != 0) return kSwBadP1P2;
  if (c.data.empty()) return kSwWrongLength;
  Key* pin = fs.df->key(kKeyPin, c.p2);
  if (pin == nullptr) return kSwDataNotFound;
  if (pin->tries_left() == 0) return kSwBlocked;
  if (!met(pin->use, fs.state())) return kSwSecurityNotSatisfied;
  if (!std::equal(pin->value.begin(), pin->value.end(), c.data.begin(), c.data.end())) return count_failure(fs, *pin);
  count_success(fs, *pin);
  return kSwOk;
}

Status change_pin(FileSystem& fs, Apdu& c, Reply&) {
  if (c.p1 != 0x01) return kSwBadP1P2;
  Key* pin = fs.df->key(kKeyPin, c.p2);
  if (pin == nullptr) return kSwDataNotFound;
  if (pin->tries_left() == 0) return kSwBlocked;
  const size_t old_size = pin->value.size();
  if (c.data.size() < old_size + 1 + 2 || c.data.size() > old_size + 1 + 8 || c.data[old_size] != 0xFF)
    return kSwWrongLength;
  if (!std::equal(pin->value.begin(), pin->value.end(), c.data.begin())) return count_failure(fs, *pin);
  pin->value.assign(c.data.begin() + static_cast<long>(old_size) + 1, c.data.end());
  pin->b4 = static_cast<uint8_t>((pin->b4 & 0xF0) | pin->tries_allowed());
  fs.changed = true;
  return kSwOk;
}

// --- Creating and erasing ------------------------------------------------------------

bool name_taken(const Node& node, std::span<const uint8_t> name) {
  Node* found = nullptr;
  return df_named(node, name, found);
}

Status erase_df(FileSystem& fs, Apdu& c, Reply&) {
  if (c.p1 != 0 || c.p2 != 0) return kSwBadP1P2;
  if (!c.data.empty()) return kSwWrongLength;
  if (fs.df->rights_enforced() && !met(fs.df->right2, fs.state())) return kSwSecurityNotSatisfied;
  fs.df->children.clear();
  fs.ef = nullptr;
  fs.changed = true;
  return kSwOk;
}

Status create_file(FileSystem& fs, Apdu& c, Reply&) {
  if (c.data.empty()) return kSwWrongLength;
  const auto id = static_cast<uint16_t>(c.p1 << 8 | c.p2);
  const std::span<const uint8_t> d = c.data;
  auto node = std::make_unique<Node>();
  node->fid = id;
  node->type = d[0];
  const uint8_t base = node->base();
  if (!known_type(base) || (base == kTypeDf || base == kTypeKeyFile ? (d[0] & 0xC0) != 0 : false)) return kSwBadData;
  const size_t fixed_size = 7;
  if (base == kTypeDf) {
    const size_t name_size = d.size() < fixed_size + 1 ? 0 : d.size() - fixed_size - 1;
    if (d.size() < fixed_size + 1 || (name_size != 0 && (name_size < kMinDfName || name_size > kMaxDfName)))
      return kSwWrongLength;
  } else if (d.size() != fixed_size) {
    return kSwWrongLength;
  }
  // 0000 names only the key file, which is never selected.
  if (id == kMfId || id == 0xFFFF || (id == 0x0000 && base != kTypeKeyFile)) return kSwBadData;
  Node& dir = *fs.df;
  if (dir.rights_enforced() && !met(dir.right1, fs.state())) return kSwSecurityNotSatisfied;
  if (dir.child(id) != nullptr) return kSwFileExists;
  if (dir.children.size() >= kMaxFilesPerDf) return kSwNotEnoughSpace;
  switch (base) {
    case kTypeDf:
      if (dir.depth() >= kMaxDfDepth) return kSwNotEnoughSpace;
      node->space = static_cast<uint16_t>(d[1] << 8 | d[2]);
      node->right1 = d[3];
      node->right2 = d[4];
      node->sfi = d[5];
      node->name.assign(d.begin() + 8, d.end());
      if (!node->name.empty() && name_taken(*fs.mf, node->name)) return kSwNameExists;
      break;
    case kTypeKeyFile:
      if (dir.first_of(kTypeKeyFile) != nullptr) return kSwFileExists;
      node->space = static_cast<uint16_t>(d[1] << 8 | d[2]);
      node->sfi = d[3];
      node->right1 = d[4];
      break;
    case kTypeBinary:
      node->data.assign(static_cast<size_t>(d[1] << 8 | d[2]), 0x00);
      node->right1 = d[3];
      node->right2 = d[4];
      break;
    case kTypePurse:
      if (dir.first_of(kTypePurse) != nullptr) return kSwFileExists;
      node->right1 = d[3];
      node->right2 = d[4];
      break;
    default:  // records
      node->record_count = d[1];
      node->record_length = d[2];
      node->right1 = d[3];
      node->right2 = d[4];
      if (node->record_count == 0 || node->record_length == 0) return kSwBadData;
      if (base == kTypeFixedRecords)
        node->records.assign(node->record_count, std::vector<uint8_t>(node->record_length));
      if (base == kTypeVariableRecords) node->records.assign(node->record_count, {});
      break;
  }
  if (!node->is_df() && base != kTypeKeyFile) node->sfi = static_cast<uint8_t>(id & 0x1F);
  const uint16_t capacity = &dir == fs.mf.get() ? kMfSpace : dir.space;
  if (dir.used() + node->cost() > capacity) return kSwNotEnoughSpace;
  node->parent = &dir;
  Node* created = node.get();
  dir.children.push_back(std::move(node));
  fs.changed = true;
  if (created->is_df()) {
    fs.enter(created);
  } else {
    fs.ef = created;
  }
  return kSwOk;
}

Status write_key(FileSystem& fs, Apdu& c, Reply&) {
  if (c.p1 != 0x01) return kSwBadP1P2;
  if (c.data.size() < kKeyRecordHeader + 2) return kSwWrongLength;
  Key key;
  key.type = c.data[0];
  key.id = c.p2;
  key.use = c.data[1];
  key.change = c.data[2];
  key.b3 = c.data[3];
  key.b4 = c.data[4];
  key.value.assign(c.data.begin() + kKeyRecordHeader, c.data.end());
  if (!known_key_type(key.type)) return kSwBadData;
  if (!key_length_ok(key.type, key.value.size())) return kSwWrongLength;
  Node* file = fs.df->first_of(kTypeKeyFile);
  if (file == nullptr) return kSwFileNotFound;
  if (Key* existing = fs.df->key(key.type, key.id)) {
    if (!met(existing->change, fs.state())) return kSwSecurityNotSatisfied;
    const size_t grows = key.value.size() > existing->value.size() ? key.value.size() - existing->value.size() : 0;
    if (file->used() + grows > file->space) return kSwNotEnoughSpace;
    *existing = std::move(key);
  } else {
    if (fs.df->rights_enforced() && !met(file->right1, fs.state())) return kSwSecurityNotSatisfied;
    if (file->used() + kKeyRecordHeader + key.value.size() > file->space) return kSwNotEnoughSpace;
    file->keys.push_back(std::move(key));
  }
  fs.changed = true;
  return kSwOk;
}

// --- Elementary files --------------------------------------------------------------

// The file an SFI names in the current DF (0: the current file); it becomes
// the current file.
Status resolve(FileSystem& fs, uint8_t sfi, Node*& file) {
  file = sfi == 0 ? fs.ef : fs.df->by_sfi(sfi);
  if (file == nullptr) return kSwFileNotFound;
  fs.ef = file;
  return kSwOk;
}

Status check_access(FileSystem& fs, const Apdu& c, const Node& file, uint8_t right) {
  if (file.needs_mac() && !c.secured) return kSwSecurityNotSatisfied;
  if (!met(right, fs.state())) return kSwSecurityNotSatisfied;
  return kSwOk;
}

// The data of a write to file: deciphered when the file wants it.
Status plain_data(FileSystem& fs, const Apdu& c, const Node& file, std::vector<uint8_t>& plain) {
  if (!file.enciphered()) {
    plain.assign(c.data.begin(), c.data.end());
    return kSwOk;
  }
  const Key* key = fs.df->first_key(kKeyLineProtection);
  if (key == nullptr) return kSwDataNotFound;
  if (c.data.empty() || c.data.size() % des::kBlockSize != 0) return kSwWrongLength;
  const auto clear = des::decrypt_ecb(key->value, c.data);
  if (clear[0] + size_t{1} > clear.size()) return kSwBadData;
  plain.assign(clear.begin() + 1, clear.begin() + 1 + clear[0]);
  return kSwOk;
}

// A read's answer: protected files answer with a MAC, enciphered ones with
// their data enciphered too.
Status answer_data(FileSystem& fs, const Apdu& c, const Node& file, std::span<const uint8_t> data, Reply& r) {
  if (!file.needs_mac()) {
    r.put(data);
    return kSwOk;
  }
  const Key* key = fs.df->first_key(kKeyLineProtection);
  if (key == nullptr) return kSwDataNotFound;
  std::vector<uint8_t> body(data.begin(), data.end());
  if (file.enciphered()) {
    std::vector<uint8_t> clear;
    clear.push_back(static_cast<uint8_t>(data.size()));
    clear.insert(clear.end(), data.begin(), data.end());
    body = des::encrypt_ecb(key->value, des::pad(clear));
  }
  if (body.size() + kMacSize > kMaxData) return kSwWrongLength;
  const des::Block mac = des::mac(key->value, c.iv, body);
  r.put(body);
  r.put(std::span(mac).first(kMacSize));
  return kSwOk;
}

// P1 bit 8: SFI and a one-byte offset; else a 15-bit offset in the current file.
Status binary_target(FileSystem& fs, const Apdu& c, Node*& file, size_t& offset) {
  Status status = kSwOk;
  if ((c.p1 & 0x80) != 0) {
    if ((c.p1 & 0x60) != 0) return kSwBadP1P2;
    status = resolve(fs, c.p1 & 0x1F, file);
    offset = c.p2;
  } else {
    status = resolve(fs, 0, file);
    offset = size_t{c.p1} << 8 | c.p2;
  }
  if (status != kSwOk) return status;
  if (file->base() != kTypeBinary) return kSwIncompatibleFile;
  return kSwOk;
}

Status read_binary(FileSystem& fs, Apdu& c, Reply& r) {
  Node* file = nullptr;
  size_t offset = 0;
  if (Status s = binary_target(fs, c, file, offset); s != kSwOk) return s;
  if (Status s = check_access(fs, c, *file, file->right1); s != kSwOk) return s;
  const size_t size = file->data.size();
  if (offset > size || (offset == size && size != 0)) return kSwWrongOffset;
  const size_t wanted = c.has_le ? c.le : kMaxData;
  const size_t count = std::min(wanted, size - offset);
  const auto data = std::span(file->data).subspan(offset, count);
  if (Status s = answer_data(fs, c, *file, data, r); s != kSwOk) return s;
  return count < wanted && c.has_le && c.le != kMaxData ? kSwEndOfFile : kSwOk;
}

Status update_binary(FileSystem& fs, Apdu& c, Reply&) {
  Node* file = nullptr;
  size_t offset = 0;
  if (Status s = binary_target(fs, c, file, offset); s != kSwOk) return s;
  if (Status s = check_access(fs, c, *file, file->right2); s != kSwOk) return s;
  std::vector<uint8_t> plain;
  if (Status s = plain_data(fs, c, *file, plain); s != kSwOk) return s;
  if (plain.empty()) return kSwWrongLength;
  if (offset >= file->data.size()) return kSwWrongOffset;
  if (offset + plain.size() > file->data.size()) return kSwWrongLength;
  std::copy(plain.begin(), plain.end(), file->data.begin() + static_cast<long>(offset));
  fs.changed = true;
  return kSwOk;
}

Status record_target(FileSystem& fs, const Apdu& c, bool append, Node*& file) {
  if (append ? (c.p1 != 0 || (c.p2 & 0x07) != 0) : (c.p2 & 0x07) != 0x04) return kSwBadP1P2;
  if (Status s = resolve(fs, c.p2 >> 3, file); s != kSwOk) return s;
  if (!is_record_type(file->base())) return kSwIncompatibleFile;
  return kSwOk;
}

Status read_record(FileSystem& fs, Apdu& c, Reply& r) {
  Node* file = nullptr;
  if (Status s = record_target(fs, c, false, file); s != kSwOk) return s;
  if (Status s = check_access(fs, c, *file, file->right1); s != kSwOk) return s;
  if (c.p1 == 0 || c.p1 > file->records.size() || file->records[c.p1 - 1u].empty()) return kSwRecordNotFound;
  const auto& record = file->records[c.p1 - 1u];
  const size_t count = c.has_le ? std::min(c.le, record.size()) : record.size();
  return answer_data(fs, c, *file, std::span(record).first(count), r);
}

Status update_record(FileSystem& fs, Apdu& c, Reply&) {
  Node* file = nullptr;
  if (Status s = record_target(fs, c, false, file); s != kSwOk) return s;
  if (file->base() == kTypeCyclicRecords) return kSwIncompatibleFile;
  if (Status s = check_access(fs, c, *file, file->right2); s != kSwOk) return s;
  std::vector<uint8_t> plain;
  if (Status s = plain_data(fs, c, *file, plain); s != kSwOk) return s;
  if (c.p1 == 0 || c.p1 > file->records.size()) return kSwRecordNotFound;
  const bool fits = file->base() == kTypeFixedRecords ? plain.size() == file->record_length
                                                      : !plain.empty() && plain.size() <= file->record_length;
  if (!fits) return kSwWrongLength;
  file->records[c.p1 - 1u] = std::move(plain);
  fs.changed = true;
  return kSwOk;
}

Status append_record(FileSystem& fs, Apdu& c, Reply&) {
  Node* file = nullptr;
  if (Status s = record_target(fs, c, true, file); s != kSwOk) return s;
  if (file->base() == kTypeFixedRecords) return kSwIncompatibleFile;
  if (Status s = check_access(fs, c, *file, file->right2); s != kSwOk) return s;
  std::vector<uint8_t> plain;
  if (Status s = plain_data(fs, c, *file, plain); s != kSwOk) return s;
  if (file->base() == kTypeCyclicRecords) {
    if (plain.size() != file->record_length) return kSwWrongLength;
    // Record 1 is the newest; the oldest goes when the file is full.
    file->records.insert(file->records.begin(), std::move(plain));
    if (file->records.size() > file->record_count) file->records.pop_back();
  } else {
    if (plain.empty() || plain.size() > file->record_length) return kSwWrongLength;
    auto slot = std::find_if(file->records.begin(), file->records.end(), [](const auto& rec) { return rec.empty(); });
    if (slot == file->records.end()) return kSwNotEnoughSpace;
    *slot = std::move(plain);
  }
  fs.changed = true;
  return kSwOk;
}

Status get_response(FileSystem& fs, Apdu& c, Reply& r) {
  if (c.p1 != 0 || c.p2 != 0) return kSwBadP1P2;
  if (fs.held.empty()) return kSwConditionsNotSatisfied;
  if (!c.has_le || !c.data.empty()) return kSwWrongLength;
  const size_t available = fs.held.size();
  if (c.le > available) return static_cast<Status>(0x6C00 | (available & 0xFF));
  r.put(std::span(fs.held).first(c.le));
  fs.held.erase(fs.held.begin(), fs.held.begin() + static_cast<long>(c.le));
  if (fs.held.empty()) return kSwOk;
  return static_cast<Status>(0x6100 | (fs.held.size() & 0xFF));
}

// --- The purse -------------------------------------------------------------------

std::vector<uint8_t> session_key(const PurseSession& p, std::span<const uint8_t, 2> tail) {
  des::Block input{};
  std::copy(p.random.begin(), p.random.end(), input.begin());
  input[4] = static_cast<uint8_t>(p.counter >> 8);
  input[5] = static_cast<uint8_t>(p.counter);
  input[6] = tail[0];
  input[7] = tail[1];
  const des::Block key = des::encrypt(p.key, input);
  return {key.begin(), key.end()};
}

std::array<uint8_t, kMacSize> mac4(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  const des::Block full = des::mac(key, des::Block{}, data);
  return {full[0], full[1], full[2], full[3]};
}

std::array<uint8_t, kMacSize> tac(Node& dir, std::span<const uint8_t> data) {
  const Key* internal = dir.first_key(kKeyInternal);
  if (internal == nullptr) return {};
  std::vector<uint8_t> key(internal->value.begin(), internal->value.begin() + des::kBlockSize);
  if (internal->value.size() == 2 * des::kBlockSize)
    for (size_t i = 0; i < des::kBlockSize; ++i) key[i] ^= internal->value[des::kBlockSize + i];
  return mac4(key, data);
}

Status initialize(FileSystem& fs, Apdu& c, Reply& r) {
  if (c.p1 > 1 || (c.p2 != kDeposit && c.p2 != kPurse)) return kSwBadP1P2;
  if (c.data.size() != 11) return kSwWrongLength;
  Node* purse = fs.df->first_of(kTypePurse);
  if (purse == nullptr) return kSwFileNotFound;
  if (!met(purse->right2, fs.state())) return kSwSecurityNotSatisfied;
  PurseSession p;
  p.load = c.p1 == 0;
  p.transaction_type = static_cast<uint8_t>(p.load ? c.p2 : c.p2 + kPurchaseTypeOffset);
  const Key* key = fs.df->key(p.load ? kKeyLoad : kKeyPurchase, c.data[0]);
  if (key == nullptr) return kSwKeyIndexNotSupported;
  p.key = key->value;
  p.amount = be32(c.data.subspan(1, 4));
  std::copy_n(c.data.begin() + 5, p.terminal.size(), p.terminal.begin());
  if (p.load && uint64_t{purse->balance} + p.amount > UINT32_MAX) return kSwConditionsNotSatisfied;
  if (!p.load && p.amount > purse->balance) return kSwInsufficientBalance;
  for (auto& b : p.random) b = fs.next_random();
  p.counter = p.load ? purse->online_counter : purse->offline_counter;
  r.put_be(purse->balance, 4);
  r.put_be(p.counter, 2);
  if (!p.load) r.put_be(0, 3);  // no overdraft
  r.put_be(key->b3, 1);         // key version
  r.put_be(key->b4, 1);         // algorithm
  r.put(p.random);
  if (p.load) {
    static constexpr std::array<uint8_t, 2> kLoadTail = {0x80, 0x00};
    std::vector<uint8_t> mac_data;
    put_be(mac_data, purse->balance, 4);
    put_be(mac_data, p.amount, 4);
    mac_data.push_back(p.transaction_type);
    mac_data.insert(mac_data.end(), p.terminal.begin(), p.terminal.end());
    r.put(mac4(session_key(p, kLoadTail), mac_data));
  }
  fs.purse = std::move(p);
  return kSwOk;
}

// amount ‖ type ‖ terminal ‖ date ‖ time
std::vector<uint8_t> transaction_data(const PurseSession& p, std::span<const uint8_t> date_time) {
  std::vector<uint8_t> data;
  put_be(data, p.amount, 4);
  data.push_back(p.transaction_type);
  data.insert(data.end(), p.terminal.begin(), p.terminal.end());
  data.insert(data.end(), date_time.begin(), date_time.end());
  return data;
}

Status credit_for_load(FileSystem& fs, Apdu& c, Reply& r) {
  if (c.p1 != 0 || c.p2 != 0) return kSwBadP1P2;
  if (c.data.size() != 11) return kSwWrongLength;
  Node* purse = fs.df->first_of(kTypePurse);
  if (!c.purse || !c.purse->load || purse == nullptr) return kSwConditionsNotSatisfied;
  static constexpr std::array<uint8_t, 2> kLoadTail = {0x80, 0x00};
  const auto data = transaction_data(*c.purse, c.data.first(7));
  const auto expected = mac4(session_key(*c.purse, kLoadTail), data);
  if (!std::equal(expected.begin(), expected.end(), c.data.begin() + 7)) return kSwPurseMacInvalid;
  purse->balance += c.purse->amount;
  ++purse->online_counter;
  fs.changed = true;
  r.put(tac(*fs.df, data));
  return kSwOk;
}

Status debit_for_purchase(FileSystem& fs, Apdu& c, Reply& r) {
  if (c.p1 != 0x01 || c.p2 != 0) return kSwBadP1P2;
  if (c.data.size() != 15) return kSwWrongLength;
  Node* purse = fs.df->first_of(kTypePurse);
  if (!c.purse || c.purse->load || purse == nullptr) return kSwConditionsNotSatisfied;
  const std::array<uint8_t, 2> serial_tail = {c.data[2], c.data[3]};
  const auto key = session_key(*c.purse, serial_tail);
  const auto data = transaction_data(*c.purse, c.data.subspan(4, 7));
  const auto expected = mac4(key, data);
  if (!std::equal(expected.begin(), expected.end(), c.data.begin() + 11)) return kSwPurseMacInvalid;
  if (c.purse->amount > purse->balance) return kSwInsufficientBalance;
  purse->balance -= c.purse->amount;
  ++purse->offline_counter;
  fs.changed = true;
  std::vector<uint8_t> amount;
  put_be(amount, c.purse->amount, 4);
  r.put(tac(*fs.df, data));
  r.put(mac4(key, amount));
  return kSwOk;
}

Status get_balance(FileSystem& fs, Apdu& c, Reply& r) {
  if (c.p1 != 0 || c.p2 != 0x02) return kSwBadP1P2;
  if (!c.data.empty() || (c.has_le && c.le != 4)) return kSwWrongLength;
  Node* purse = fs.df->first_of(kTypePurse);
  if (purse == nullptr) return kSwFileNotFound;
  if (!met(purse->right1, fs.state())) return kSwSecurityNotSatisfied;
  r.put_be(purse->balance, 4);
  return kSwOk;
}

// --- Dispatch ------------------------------------------------------------------------

struct Instruction {
  uint8_t cla;  // without the secure-messaging bit
  uint8_t ins;
  Handler run;
};

constexpr Instruction kInstructions[] = {
    {0x00, 0xA4, select},          {0x00, 0x84, get_challenge},      {0x00, 0x82, external_authenticate},
    {0x00, 0x20, verify},          {0x80, 0x5E, change_pin},         {0x80, 0x0E, erase_df},
    {0x80, 0xE0, create_file},     {0x80, 0xD4, write_key},          {0x00, 0xB0, read_binary},
    {0x00, 0xD6, update_binary},   {0x00, 0xB2, read_record},        {0x00, 0xDC, update_record},
    {0x00, 0xE2, append_record},   {0x00, 0xC0, get_response},       {0x80, 0x50, initialize},
    {0x80, 0x52, credit_for_load}, {0x80, 0x54, debit_for_purchase}, {0x80, 0x5C, get_balance},
};

// Splits the command into header, data and Le: 6700 when Lc disagrees with
// the length (the data never reaches past the command).
Status parse(std::span<const uint8_t> command, Apdu& c) {
  if (command.size() < kHeaderSize || command.size() > kMaxCommand) return kSwWrongLength;
  c.cla = command[0];
  c.ins = command[1];
  c.p1 = command[2];
  c.p2 = command[3];
  if (command.size() == kHeaderSize) return kSwOk;
  if (command.size() == kHeaderSize + 1) {
    c.has_le = true;
    c.le = command[4] == 0 ? kMaxData : command[4];
    return kSwOk;
  }
  const size_t lc = command[4];
  if (lc == 0) return kSwWrongLength;  // no extended lengths
  if (command.size() == kHeaderSize + 1 + lc) {
    c.data = command.subspan(kHeaderSize + 1, lc);
    return kSwOk;
  }
  if (command.size() == kHeaderSize + 2 + lc) {
    c.data = command.subspan(kHeaderSize + 1, lc);
    c.has_le = true;
    c.le = command.back() == 0 ? kMaxData : command.back();
    return kSwOk;
  }
  return kSwWrongLength;
}

// CLA | 04: the last 4 data bytes are the MAC of the command under the line
// protection key with the challenge as IV; the challenge is used up.
Status unwrap_secure(FileSystem& fs, std::span<const uint8_t> command, Apdu& c) {
  const auto challenge = std::exchange(fs.challenge, std::nullopt);
  if (c.data.size() < kMacSize) return kSwWrongLength;
  if (!challenge) return kSwReferenceInvalid;
  const Key* key = fs.df->first_key(kKeyLineProtection);
  if (key == nullptr) return kSwDataNotFound;
  const size_t macked = kHeaderSize + 1 + c.data.size() - kMacSize;
  c.iv = challenge_iv(*challenge);
  const des::Block mac = des::mac(key->value, c.iv, command.first(macked));
  if (!std::equal(mac.begin(), mac.begin() + kMacSize, c.data.end() - kMacSize)) return kSwWrongMac;
  c.data = c.data.first(c.data.size() - kMacSize);
  c.secured = true;
  return kSwOk;
}

Status dispatch(FileSystem& fs, std::span<const uint8_t> command, Reply& reply) {
  Apdu c;
  if (Status s = parse(command, c); s != kSwOk) return s;
  // A purse transaction and held data wait for the very next command only.
  if (c.ins != 0xC0) {
    c.purse = std::exchange(fs.purse, std::nullopt);
    fs.held.clear();
  }
  const uint8_t cla = c.cla & static_cast<uint8_t>(~kClaSecureBit);
  if (cla != 0x00 && cla != 0x80) return kSwClaNotSupported;
  const Instruction* found = nullptr;
  for (const Instruction& instruction : kInstructions)
    if (instruction.ins == c.ins) found = &instruction;
  if (found == nullptr) return kSwInsNotSupported;
  if (found->cla != cla) return kSwClaNotSupported;
  if ((c.cla & kClaSecureBit) != 0) {
    if (Status s = unwrap_secure(fs, command, c); s != kSwOk) return s;
  }
  return found->run(fs, c, reply);
}

// --- The saved form --------------------------------------------------------------------
//
// The tree as the lab's card files hold it: one file a node, parents first,
// with its attributes in hex where they are bytes:
//   3F00            type=mf space=1E00 create=F1 erase=F1
//   3F00/DF01       type=df sfi=95 space=0800 create=F0 erase=F2 name=4B454C54
//   3F00/0000       type=keys sfi=95 space=0100 add=F0, a record per key:
//                   TYPE ID USE CHANGE B3 B4 VALUE
//   .../0015        type=binary read=F0 write=F0 [protect=mac|mac,enc], data
//   .../0016        type=fixed|variable|cyclic count=02 length=04 read= write=
//                   [protect=], a record per record (variable files: a length
//                   byte first, so that a slot never written is "00"; cyclic
//                   files: the records written, newest first)
//   .../0002        type=purse read=F1 use=F1 online=0000 offline=0000, one
//                   record: the balance

std::string hex_byte(uint8_t value) { return to_hex(std::span(&value, 1)); }
std::string hex_word(uint16_t value) {
  const std::array<uint8_t, 2> bytes = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return to_hex(bytes);
}

struct TypeName {
  uint8_t base;
  std::string_view name;
};
constexpr TypeName kTypeNames[] = {
    {kTypeDf, "df"},
    {kTypeKeyFile, "keys"},
    {kTypeBinary, "binary"},
    {kTypeFixedRecords, "fixed"},
    {kTypeVariableRecords, "variable"},
    {kTypeCyclicRecords, "cyclic"},
    {kTypePurse, "purse"},
};
constexpr std::string_view kMfTypeName = "mf";

void save_node(const Node& n, const std::string& path, std::vector<lab::CardFile>& out) {
  lab::CardFile file;
  file.path = path;
  auto& a = file.attributes;
  const auto name =
      std::find_if(std::begin(kTypeNames), std::end(kTypeNames), [&](const TypeName& t) { return t.base == n.base(); });
  a.emplace_back("type", n.parent == nullptr ? std::string(kMfTypeName) : std::string(name->name));
  switch (n.base()) {
    case kTypeDf:
      if (n.parent != nullptr) a.emplace_back("sfi", hex_byte(n.sfi));
      a.emplace_back("space", hex_word(n.space));
      a.emplace_back("create", hex_byte(n.right1));
      a.emplace_back("erase", hex_byte(n.right2));
      if (!n.name.empty()) a.emplace_back("name", to_hex(n.name));
      break;
    case kTypeKeyFile:
      a.emplace_back("sfi", hex_byte(n.sfi));
      a.emplace_back("space", hex_word(n.space));
      a.emplace_back("add", hex_byte(n.right1));
      for (const Key& k : n.keys) {
        std::vector<uint8_t> record = {k.type, k.id, k.use, k.change, k.b3, k.b4};
        record.insert(record.end(), k.value.begin(), k.value.end());
        file.records.push_back(std::move(record));
      }
      break;
    case kTypePurse:
      a.emplace_back("read", hex_byte(n.right1));
      a.emplace_back("use", hex_byte(n.right2));
      a.emplace_back("online", hex_word(n.online_counter));
      a.emplace_back("offline", hex_word(n.offline_counter));
      file.records.push_back({});
      put_be(file.records.back(), n.balance, 4);
      break;
    default:
      if (is_record_type(n.base())) {
        a.emplace_back("count", hex_byte(n.record_count));
        a.emplace_back("length", hex_byte(n.record_length));
      }
      a.emplace_back("read", hex_byte(n.right1));
      a.emplace_back("write", hex_byte(n.right2));
      if (n.needs_mac()) a.emplace_back("protect", n.enciphered() ? "mac,enc" : "mac");
      if (n.base() == kTypeBinary) {
        file.data = n.data;
      } else {
        for (const auto& rec : n.records) {
          std::vector<uint8_t> record;
          if (n.base() == kTypeVariableRecords) record.push_back(static_cast<uint8_t>(rec.size()));
          record.insert(record.end(), rec.begin(), rec.end());
          file.records.push_back(std::move(record));
        }
      }
      break;
  }
  out.push_back(std::move(file));
  for (const auto& c : n.children) save_node(*c, path + "/" + hex_word(c->fid), out);
}

// The attributes of one saved file, each to be used once.
class Attributes {
 public:
  explicit Attributes(const lab::CardFile& file) : file_(file) {}
  // The value of name as hex bytes of that count; false when missing or malformed.
  bool bytes(std::string_view name, size_t count, uint64_t& value) {
    const std::string* text = file_.attribute(name);
    if (text == nullptr) return false;
    ++used_;
    const auto parsed = parse_hex(*text);
    if (!parsed || parsed->size() != count) return false;
    value = 0;
    for (uint8_t b : *parsed) value = value << 8 | b;
    return true;
  }
  template <class T>
  bool get(std::string_view name, T& value) {
    uint64_t v = 0;
    if (!bytes(name, sizeof(T), v)) return false;
    value = static_cast<T>(v);
    return true;
  }
  const std::string* text(std::string_view name) {
    const std::string* found = file_.attribute(name);
    if (found != nullptr) ++used_;
    return found;
  }
  // Every attribute was one this file type has.
  bool all_used() const { return used_ == file_.attributes.size(); }

 private:
  const lab::CardFile& file_;
  size_t used_ = 0;
};

std::string load_file(const lab::CardFile& file, Node& n) {
  Attributes a(file);
  const std::string* type = a.text("type");
  if (type == nullptr) return "a file without its type";
  const bool root = n.parent == nullptr;
  if (root != (*type == kMfTypeName)) return "the MF must be the root file 3F00, and the only one";
  const auto name =
      std::find_if(std::begin(kTypeNames), std::end(kTypeNames), [&](const TypeName& t) { return t.name == *type; });
  if (!root && name == std::end(kTypeNames)) return "unknown file type " + *type;
  n.type = root ? kTypeDf : name->base;
  bool ok = true;
  switch (n.base()) {
    case kTypeDf:
      if (!root) ok = a.get("sfi", n.sfi);
      ok = ok && a.get("space", n.space) && a.get("create", n.right1) && a.get("erase", n.right2);
      if (const std::string* df_name = a.text("name")) {
        const auto parsed = parse_hex(*df_name);
        if (!parsed || parsed->size() < kMinDfName || parsed->size() > kMaxDfName) return "a DF name of 5-16 bytes";
        n.name = *parsed;
      }
      if (!file.records.empty() || !file.data.empty()) return "a DF holds no records or data";
      break;
    case kTypeKeyFile:
      ok = a.get("sfi", n.sfi) && a.get("space", n.space) && a.get("add", n.right1);
      for (const auto& record : file.records) {
        if (record.size() < kKeyRecordHeader + 1) return "a key record too short";
        Key k{record[0], record[1], record[2], record[3], record[4], record[5], {record.begin() + 6, record.end()}};
        if (!known_key_type(k.type) || !key_length_ok(k.type, k.value.size())) return "a key of unknown type or length";
        n.keys.push_back(std::move(k));
      }
      break;
    case kTypePurse:
      ok = a.get("read", n.right1) && a.get("use", n.right2) && a.get("online", n.online_counter) &&
           a.get("offline", n.offline_counter);
      if (file.records.size() != 1 || file.records[0].size() != 4) return "a purse holds one 4-byte balance";
      n.balance = be32(file.records[0]);
      break;
    default: {
      if (is_record_type(n.base())) ok = a.get("count", n.record_count) && a.get("length", n.record_length);
      ok = ok && a.get("read", n.right1) && a.get("write", n.right2);
      if (const std::string* protect = a.text("protect")) {
        if (*protect == "mac") {
          n.type |= kNeedsMac;
        } else if (*protect == "mac,enc") {
          n.type |= kNeedsMac | kNeedsEncryption;
        } else {
          return "protect is mac or mac,enc";
        }
      }
      if (n.base() == kTypeBinary) {
        if (!file.records.empty()) return "a binary file holds data, not records";
        n.data = file.data;
        break;
      }
      if (!file.data.empty() || n.record_count == 0 || n.record_length == 0)
        return "records that do not fit their file";
      for (const auto& record : file.records) {
        if (n.base() != kTypeVariableRecords) {
          n.records.push_back(record);
        } else if (record.size() == size_t{record[0]} + 1) {
          n.records.emplace_back(record.begin() + 1, record.end());
        } else {
          return "a variable record's length byte does not match it";
        }
      }
      const bool sizes_ok = std::all_of(n.records.begin(), n.records.end(), [&](const auto& rec) {
        return n.base() == kTypeFixedRecords ? rec.size() == n.record_length : rec.size() <= n.record_length;
      });
      const bool count_ok =
          n.base() == kTypeCyclicRecords ? n.records.size() <= n.record_count : n.records.size() == n.record_count;
      if (!sizes_ok || !count_ok) return "records that do not fit their file";
      break;
    }
  }
  if (!ok || !a.all_used()) return "missing, malformed or unexpected attributes";
  return {};
}

}  // namespace

// --- Os ------------------------------------------------------------------------------

Os::Os(std::unique_ptr<FileSystem> files) : files_(std::move(files)) { reset(); }
Os::~Os() = default;

std::unique_ptr<Os> Os::load(std::span<const lab::CardFile> saved, std::string& why) {
  auto files = std::make_unique<FileSystem>();
  std::map<std::string, Node*, std::less<>> by_path;
  for (const lab::CardFile& file : saved) {
    auto node = std::make_unique<Node>();
    const size_t slash = file.path.rfind('/');
    Node* parent = nullptr;
    if (slash == std::string::npos) {
      if (file.path != hex_word(kMfId) || files->mf)
        return why = file.path + ": the MF must be the one root 3F00", nullptr;
    } else {
      const auto found = by_path.find(std::string_view(file.path).substr(0, slash));
      if (found == by_path.end() || !found->second->is_df()) return why = file.path + ": its DF comes first", nullptr;
      parent = found->second;
      if (parent->children.size() >= kMaxFilesPerDf) return why = file.path + ": too many files in a DF", nullptr;
      if (parent->depth() >= kMaxDfDepth && file.attribute("type") != nullptr && *file.attribute("type") == "df")
        return why = file.path + ": DFs nested too deep", nullptr;
    }
    const auto fid = parse_hex(file.path.substr(slash == std::string::npos ? 0 : slash + 1));
    if (!fid || fid->size() != 2) return why = file.path + ": a file id of four hex digits", nullptr;
    node->fid = static_cast<uint16_t>((*fid)[0] << 8 | (*fid)[1]);
    node->parent = parent;
    if (std::string problem = load_file(file, *node); !problem.empty())
      return why = file.path + ": " + problem, nullptr;
    Node* raw = node.get();
    if (parent == nullptr) {
      files->mf = std::move(node);
    } else {
      parent->children.push_back(std::move(node));
    }
    by_path.emplace(file.path, raw);
  }
  if (!files->mf) return why = "no MF 3F00", nullptr;
  return std::unique_ptr<Os>(new Os(std::move(files)));
}

std::vector<lab::CardFile> Os::blank(std::span<const uint8_t> external_key) {
  Node mf;
  mf.fid = kMfId;
  mf.type = kTypeDf;
  mf.space = kMfSpace;
  // Creating and erasing in the MF take the external key (follow-up state 1).
  mf.right1 = 0xF1;
  mf.right2 = 0xF1;
  auto keys = std::make_unique<Node>();
  keys->fid = 0x0000;
  keys->type = kTypeKeyFile;
  keys->space = 0x0040;
  keys->right1 = 0xF1;
  keys->parent = &mf;
  Key external;
  external.type = kKeyExternal;
  external.id = 0x00;
  external.use = kRightAlways;
  external.change = 0xF1;
  external.b3 = 0x01;
  external.b4 = 0x33;
  external.value.assign(external_key.begin(), external_key.end());
  keys->keys.push_back(std::move(external));
  mf.children.push_back(std::move(keys));
  std::vector<lab::CardFile> out;
  save_node(mf, hex_word(kMfId), out);
  return out;
}

size_t Os::process(std::span<const uint8_t> command, std::span<uint8_t, kMaxResponse> response) {
  Reply reply;
  const Status status = dispatch(*files_, command, reply);
  // Errors carry no data.
  const bool data = status == kSwOk || status == kSwEndOfFile || (status >> 8) == 0x61;
  const size_t size = data ? reply.size : 0;
  std::copy_n(reply.bytes.begin(), size, response.begin());
  response[size] = static_cast<uint8_t>(status >> 8);
  response[size + 1] = static_cast<uint8_t>(status);
  return size + 2;
}

void Os::reset() {
  FileSystem& fs = *files_;
  fs.enter(fs.mf.get());
  fs.challenge.reset();
  fs.purse.reset();
  fs.held.clear();
}

void Os::use_random(std::function<uint8_t()> source) { files_->random_source = std::move(source); }

void Os::hold_response(std::span<const uint8_t> data) { files_->held.assign(data.begin(), data.end()); }

std::vector<lab::CardFile> Os::save() const {
  std::vector<lab::CardFile> out;
  save_node(*files_->mf, hex_word(kMfId), out);
  return out;
}

bool Os::take_changed() { return std::exchange(files_->changed, false); }

}  // namespace kelt::cos
