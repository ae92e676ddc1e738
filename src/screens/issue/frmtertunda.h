#pragma once

#include "stock/offline.h"
#include "ui/screen.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QStandardItemModel;

namespace gudang {

class GridView;

// The postings this workstation made while the server was away and that the server refused
// when they were sent (the stock fell meanwhile), with the reason: the owner or the warehouse
// keeper posts one again with another quantity, or cancels it.
class frmtertunda : public Screen
{
    Q_OBJECT
public:
    explicit frmtertunda(App &app);

    QGroupBox *Frame1;
    GridView *DataGrid1;
    QLabel *lblpesan;
    QPushButton *cmdposting;
    QPushButton *cmdbatal;
    QPushButton *cmdtutup;

    void on_cmdposting_clicked();
    void on_cmdbatal_clicked();
    void on_cmdtutup_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill();
    std::optional<QueuedPosting> current() const;

    std::vector<QueuedPosting> m_shown;
    QStandardItemModel *m_list;
};

} // namespace gudang
