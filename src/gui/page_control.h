#pragma once
// A page control with its tabs at the bottom whose pages stand exactly where the layout wants
// them (4 pixels in from the frame, above the tabs), whatever the style's tab widget would do.
#include <QWidget>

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
  QWidget* page(int index) const;
  QTabBar* tabBar() const { return tabs_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showActivePage();

  QFrame* frame_;
  QTabBar* tabs_;
  QList<QWidget*> pages_;
};

}  // namespace vamo
