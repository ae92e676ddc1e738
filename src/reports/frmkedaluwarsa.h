#pragma once

#include "stock/lots.h"
#include "ui/screen.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace gudang {

class GridView;
class ReportEngine;

// The lots that expire soon (within each goods' own warning days, or within the days typed),
// the expired ones marked, by expiry date; a goods' warning days set; a lot's goods written
// off with a reason; the list to the window or the printer.
class frmkedaluwarsa : public Screen
{
    Q_OBJECT
public:
    explicit frmkedaluwarsa(App &app);
    ~frmkedaluwarsa() override;

    QLabel *Label1;
    QLineEdit *txthari;
    QLabel *Label3;
    QPushButton *cmdtampil;
    QGroupBox *Frame1;
    GridView *DataGrid1;
    QLabel *Label2;
    QLineEdit *txtperingatan;
    QPushButton *cmdatur;
    QPushButton *cmdbuang;
    QLabel *lblpesan;
    QPushButton *cmdlihat;
    QPushButton *cmdcetak;
    QPushButton *cmdtutup;

    void on_txthari_returnPressed();
    void on_cmdtampil_clicked();
    void on_txtperingatan_returnPressed();
    void on_cmdatur_clicked();
    void on_cmdbuang_clicked();
    void on_cmdlihat_clicked();
    void on_cmdcetak_clicked();
    void on_cmdtutup_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<int> days() const;
    // The lot of the grid's current row; none when no row is current.
    std::optional<LotService::Expiring> current() const;
    void currentChanged();
    void produce(int destination);

    std::unique_ptr<LotService> m_lots;
    std::vector<LotService::Expiring> m_shown;
    QStandardItemModel *m_list;
    ReportEngine *m_engine;
};

} // namespace gudang
