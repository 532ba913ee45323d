// A card's memory as a hex table with an ASCII column, laid out as the card
// is: sectors and blocks with their trailers for Mifare Classic, pages for
// Ultralight, blocks for labels, addresses for memory cards, and each named
// area of any other card in rows of 16 bytes. Read-only: another program may
// be writing the card.
//
// Secrets (Mifare trailer keys, the Ultralight C key, a memory card's code,
// any area named for keys) show as ** unless revealed for this card. Bytes
// that changed since the last look are highlighted for a few seconds; the
// timer that ends a highlight runs only while one is shown.
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>
#include <vector>

#include "LabSnapshot.h"

namespace desk {

class CardMemoryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Role { ChangedRole = Qt::UserRole + 1, SecretRole };

  explicit CardMemoryModel(QObject* parent = nullptr);

  // A card (another one, or the same card read again). Bytes of the same
  // card that differ from the last look are highlighted.
  void setCard(const CardDump& card);
  void clear();
  void setRevealed(bool revealed);
  bool revealed() const { return revealed_; }
  bool hasCard() const { return hasCard_; }
  // How long a changed byte stays highlighted (3 s unless told).
  void setHighlightMs(int ms) {
    highlightMs_ = ms;
    scheduleFade();
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // For the tests and the window: what a row holds.
  struct Row {
    QString label;      // "Sector 1 block 7", "Page 4", "0x0010", "protection +0x0000"
    size_t area = 0;    // index into the card's areas
    size_t offset = 0;  // first byte of the row in its area
    size_t length = 0;  // bytes in the row
    bool trailer = false;
  };
  const std::vector<Row>& rows() const { return rows_; }
  int bytesPerRow() const { return bytesPerRow_; }
  bool isSecret(size_t area, size_t offset) const;

 private:
  void layOut();
  void scheduleFade();
  void fade();
  qint64 now() const { return clock_.elapsed(); }

  CardDump card_;
  bool hasCard_ = false;
  bool revealed_ = false;
  int highlightMs_ = 3000;
  int bytesPerRow_ = 16;
  std::vector<Row> rows_;
  // When each byte of each area last changed (ms on clock_), -1 for never.
  std::vector<std::vector<qint64>> changedAt_;
  QElapsedTimer clock_;
  QTimer fadeTimer_;
};

}  // namespace desk
