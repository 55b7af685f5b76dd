// Screen readers' view of a paint box: a list whose items are what the paint box's listener
// names (for the chart, its bands with name, size and share). Qt asks the factory installed
// here for the interface of every widget it exposes (on Linux through AT-SPI); the items are
// asked of the listener each time a reader looks, so they always match the picture.
#include <QAccessible>
#include <QAccessibleWidget>
#include <vector>

#include "ui/qt/QtPeers.h"

namespace platform::qt {
namespace {

class PaintBoxAccessible;

// One item; it reads its text from the list each time, by its index.
class ItemAccessible : public QAccessibleInterface {
 public:
  ItemAccessible(PaintBoxAccessible& list, int index) : list_(list), index_(index) {}
  bool isValid() const override { return true; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    return s;
  }

 private:
  PaintBoxAccessible& list_;
  int index_;
};

class PaintBoxAccessible : public QAccessibleWidget {
 public:
  explicit PaintBoxAccessible(PaintBoxWidget* box)
      : QAccessibleWidget(box, QAccessible::List), box_(box) {}
  ~PaintBoxAccessible() override {
    for (QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return static_cast<int>(Items().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    while (static_cast<int>(children_.size()) <= index) {
      auto* item = new ItemAccessible(const_cast<PaintBoxAccessible&>(*this),
                                      static_cast<int>(children_.size()));
      children_.push_back(QAccessible::registerAccessibleInterface(item));
    }
    return QAccessible::accessibleInterface(children_[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < children_.size(); ++i)
      if (QAccessible::accessibleInterface(children_[i]) == child) return static_cast<int>(i);
    return -1;
  }
  std::vector<TAccessibleItem> Items() const { return box_->Listener().PeerAccessibleItems(); }
  QPoint Origin() const { return box_->mapToGlobal(QPoint(0, 0)); }

 private:
  PaintBoxWidget* box_;
  mutable std::vector<QAccessible::Id> children_;
};

QWindow* ItemAccessible::window() const {
  return list_.window();
}

QAccessibleInterface* ItemAccessible::parent() const {
  return &list_;
}

QString ItemAccessible::text(QAccessible::Text t) const {
  const std::vector<TAccessibleItem> items = list_.Items();
  if (index_ >= static_cast<int>(items.size())) return {};
  if (t == QAccessible::Name) return ToQString(items[index_].Name);
  if (t == QAccessible::Description) return ToQString(items[index_].Description);
  return {};
}

QRect ItemAccessible::rect() const {
  const std::vector<TAccessibleItem> items = list_.Items();
  if (index_ >= static_cast<int>(items.size())) return {};
  const TAccessibleItem& item = items[index_];
  return QRect(list_.Origin() + QPoint(item.Left, item.Top), QSize(item.Width, item.Height));
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* box = dynamic_cast<PaintBoxWidget*>(object)) return new PaintBoxAccessible(box);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  QAccessible::installFactory(Factory);
}

}  // namespace platform::qt
