#pragma once
// A page control with its tabs at the bottom whose pages stand exactly where the layout wants
// them (4 pixels in from the frame, above the tabs), whatever the style's tab widget would do.
#include <QWidget>
#include <functional>
#include <utility>

class QFrame;
class QTabBar;

namespace vamo {

class PageControl : public QWidget {
 public:
  explicit PageControl(QWidget* parent = nullptr);

  // A new page (object name as given) with its tab.
  QWidget* addPage(const QString& name, const QString& caption);
  void setPageCaption(QWidget* page, const QString& caption);
  int activePageIndex() const;
  void setActivePageIndex(int index);
  // Called with the new index whenever another page becomes the active one: a tab clicked,
  // a key on the tabs, or setActivePageIndex.
  void onActivePageChanged(std::function<void(int)> changed) { changed_ = std::move(changed); }
  QWidget* page(int index) const;
  QTabBar* tabBar() const { return tabs_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showActivePage();

  QFrame* frame_;
  QTabBar* tabs_;
  QList<QWidget*> pages_;
  std::function<void(int)> changed_;
};

}  // namespace vamo
