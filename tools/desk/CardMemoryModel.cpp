#include "CardMemoryModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>

namespace desk {
namespace {

bool isClassic(const std::string& family) { return family == "mifare-s50" || family == "mifare-s70"; }
bool isUltralight(const std::string& family) { return family.starts_with("mifare-ultralight"); }
bool isLabel(const std::string& family) { return family.starts_with("icode"); }

// Mifare Classic: sectors 0-31 have 4 blocks, 32-39 (S70 only) have 16.
void sectorOf(size_t block, size_t& sector, size_t& blocksInSector, size_t& firstBlock) {
  if (block < 128) {
    sector = block / 4;
    blocksInSector = 4;
    firstBlock = sector * 4;
  } else {
    sector = 32 + (block - 128) / 16;
    blocksInSector = 16;
    firstBlock = 128 + (sector - 32) * 16;
  }
}

bool areaIsSecret(const std::string& name) { return name.find("key") != std::string::npos || name == "security"; }

constexpr size_t kUltralightCKeyFirstPage = 0x2C;
constexpr size_t kUltralightCKeyPages = 4;
constexpr size_t kSle4428CodeOffset = 0x3FE;        // the 2-byte code the chip keeps in its last bytes
constexpr size_t kAt88rf020PasswordOffset = 3 * 8;  // page 3 of 8-byte pages
constexpr size_t kAt88rf020PasswordSize = 8;

}  // namespace

CardMemoryModel::CardMemoryModel(QObject* parent) : QAbstractTableModel(parent) {
  clock_.start();
  fadeTimer_.setSingleShot(true);
  connect(&fadeTimer_, &QTimer::timeout, this, &CardMemoryModel::fade);
}

void CardMemoryModel::clear() {
  beginResetModel();
  card_ = {};
  hasCard_ = false;
  rows_.clear();
  changedAt_.clear();
  endResetModel();
}

void CardMemoryModel::setCard(const CardDump& card) {
  const bool sameCard = hasCard_ && card.family == card_.family && card.uid == card_.uid &&
                        card.areas.size() == card_.areas.size() &&
                        std::equal(card.areas.begin(), card.areas.end(), card_.areas.begin(),
                                   [](const MemoryArea& a, const MemoryArea& b) {
                                     return a.name == b.name && a.bytes.size() == b.bytes.size();
                                   });
  if (!sameCard) {
    beginResetModel();
    card_ = card;
    hasCard_ = true;
    changedAt_.assign(card_.areas.size(), {});
    for (size_t a = 0; a < card_.areas.size(); ++a) changedAt_[a].assign(card_.areas[a].bytes.size(), -1);
    layOut();
    endResetModel();
    return;
  }
  const qint64 at = now();
  std::vector<std::pair<size_t, size_t>> changed;  // area, offset
  for (size_t a = 0; a < card.areas.size(); ++a) {
    for (size_t i = 0; i < card.areas[a].bytes.size(); ++i) {
      if (card.areas[a].bytes[i] != card_.areas[a].bytes[i]) {
        changedAt_[a][i] = at;
        changed.emplace_back(a, i);
      }
    }
  }
  card_ = card;
  if (changed.empty()) return;
  for (size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    const bool touched = std::any_of(changed.begin(), changed.end(), [&](const auto& c) {
      return c.first == row.area && c.second >= row.offset && c.second < row.offset + row.length;
    });
    if (touched) emit dataChanged(index(static_cast<int>(r), 0), index(static_cast<int>(r), columnCount() - 1));
  }
  scheduleFade();
}

void CardMemoryModel::setRevealed(bool revealed) {
  if (revealed == revealed_) return;
  revealed_ = revealed;
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void CardMemoryModel::layOut() {
  rows_.clear();
  const std::string& family = card_.family;
  bytesPerRow_ = isUltralight(family) || isLabel(family) ? 4 : 16;
  for (size_t a = 0; a < card_.areas.size(); ++a) {
    const MemoryArea& area = card_.areas[a];
    const bool mainArea = area.name == "main";
    const size_t step = mainArea ? static_cast<size_t>(bytesPerRow_) : 16;
    for (size_t offset = 0; offset < area.bytes.size(); offset += step) {
      Row row;
      row.area = a;
      row.offset = offset;
      row.length = std::min(step, area.bytes.size() - offset);
      const size_t unit = offset / step;
      if (mainArea && isClassic(family)) {
        size_t sector = 0, blocks = 0, first = 0;
        sectorOf(unit, sector, blocks, first);
        row.trailer = unit == first + blocks - 1;
        row.label = QStringLiteral("Sector %1 block %2%3").arg(sector).arg(unit).arg(row.trailer ? " (trailer)" : "");
      } else if (mainArea && isUltralight(family)) {
        row.label = QStringLiteral("Page %1").arg(unit);
      } else if (mainArea && isLabel(family)) {
        row.label = QStringLiteral("Block %1").arg(unit);
      } else if (mainArea) {
        row.label = "0x" + QString::number(offset, 16).toUpper().rightJustified(4, '0');
      } else {
        row.label = QStringLiteral("%1 +0x%2")
                        .arg(QString::fromStdString(area.name))
                        .arg(QString::number(offset, 16).toUpper().rightJustified(4, '0'));
      }
      rows_.push_back(row);
    }
  }
}

bool CardMemoryModel::isSecret(size_t area, size_t offset) const {
  if (area >= card_.areas.size()) return false;
  const MemoryArea& a = card_.areas[area];
  if (areaIsSecret(a.name)) return true;
  if (a.name != "main") return false;
  if (isClassic(card_.family)) {
    size_t sector = 0, blocks = 0, first = 0;
    const size_t block = offset / 16;
    sectorOf(block, sector, blocks, first);
    const size_t inBlock = offset % 16;
    return block == first + blocks - 1 && (inBlock < 6 || inBlock >= 10);  // key A, key B
  }
  if (card_.family == "sle4428") return offset >= kSle4428CodeOffset && offset < kSle4428CodeOffset + 2;
  if (card_.family == "at88rf020")
    return offset >= kAt88rf020PasswordOffset && offset < kAt88rf020PasswordOffset + kAt88rf020PasswordSize;
  if (card_.family == "mifare-ultralight-c") {
    const size_t page = offset / 4;
    return page >= kUltralightCKeyFirstPage && page < kUltralightCKeyFirstPage + kUltralightCKeyPages;
  }
  return false;
}

int CardMemoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CardMemoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : bytesPerRow_ + 1; }

QVariant CardMemoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  const MemoryArea& area = card_.areas[row.area];
  const int column = index.column();
  const bool asciiColumn = column == bytesPerRow_;
  const auto hidden = [&](size_t offset) { return !revealed_ && isSecret(row.area, offset); };

  if (asciiColumn) {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    QString text;
    for (size_t i = row.offset; i < row.offset + row.length; ++i) {
      const uint8_t b = area.bytes[i];
      text += hidden(i) ? QChar('*') : (b >= 0x20 && b < 0x7F ? QChar(b) : QChar('.'));
    }
    return text;
  }
  if (static_cast<size_t>(column) >= row.length) return {};
  const size_t offset = row.offset + static_cast<size_t>(column);
  const uint8_t byte = area.bytes[offset];
  const qint64 changed = changedAt_[row.area][offset];
  const bool highlighted = changed >= 0 && now() - changed < highlightMs_;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return hidden(offset) ? QStringLiteral("**") : QStringLiteral("%1").arg(byte, 2, 16, QChar('0')).toUpper();
    case Qt::BackgroundRole:
      if (highlighted) return QBrush(QColor(255, 214, 102));
      if (row.trailer) return QBrush(QColor(226, 236, 250));
      return {};
    case Qt::FontRole:
      if (row.trailer) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
    case ChangedRole:
      return highlighted;
    case SecretRole:
      return isSecret(row.area, offset);
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    default:
      return {};
  }
}

QVariant CardMemoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) {
    if (section < 0 || section >= rowCount()) return {};
    return rows_[static_cast<size_t>(section)].label;
  }
  if (section == bytesPerRow_) return QStringLiteral("ASCII");
  return QString::number(section, 16).toUpper();
}

void CardMemoryModel::scheduleFade() {
  // Every highlight not yet ended counts, also one whose time is already up
  // (the time was shortened): its row must still be told that it ended.
  qint64 earliest = -1;
  for (const auto& area : changedAt_) {
    for (qint64 at : area) {
      if (at >= 0 && (earliest < 0 || at < earliest)) earliest = at;
    }
  }
  if (earliest < 0) return;
  fadeTimer_.start(static_cast<int>(std::max<qint64>(1, earliest + highlightMs_ - now())));
}

void CardMemoryModel::fade() {
  // Ends the highlights whose time is up, and waits for the next one.
  const qint64 at = now();
  for (size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    bool ended = false;
    for (size_t i = row.offset; i < row.offset + row.length; ++i) {
      qint64& changed = changedAt_[row.area][i];
      if (changed >= 0 && at - changed >= highlightMs_) {
        changed = -1;
        ended = true;
      }
    }
    if (ended) emit dataChanged(index(static_cast<int>(r), 0), index(static_cast<int>(r), columnCount() - 1));
  }
  scheduleFade();
}

}  // namespace desk
