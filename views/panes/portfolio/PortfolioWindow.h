#pragma once

#include <QWidget>

#include <string>

namespace views {

class CPortfolioTreeWindow;
class PortfolioPaneHost;

// The content of the Portfolio View pane: the portfolio tree and the pane's caption, the name of
// the portfolio's root group.
class CPortfolioWindow : public QWidget {
    Q_OBJECT
public:
    explicit CPortfolioWindow(PortfolioPaneHost& host, QWidget* parent = nullptr);
    ~CPortfolioWindow() override;

    CPortfolioTreeWindow& Tree() { return *m_tree; }
    const std::string& Caption() const { return m_caption; }
    // The portfolio's data were replaced or reopened: the root group (made when missing) names
    // the pane and the tree is reloaded.
    void HandleDataUpdate();

signals:
    void captionChanged(const QString& caption);

private:
    PortfolioPaneHost& m_host;
    CPortfolioTreeWindow* m_tree = nullptr;
    std::string m_caption;
};

} // namespace views
