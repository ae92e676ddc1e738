#pragma once

#include "stock/receipts.h"
#include "ui/screen.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;

namespace gudang {

class DatePicker;
class GridView;

// Goods received from a supplier (Penerimaan Barang): the receipt's date, supplier and
// invoice, then its lines. A code typed or scanned and Enter adds a line with the quantity
// field's number (one unless typed) at the price field's price, or the code's last purchase
// price; the same code again adds to its line. Quantities and prices are changed in the grid.
// "Simpan" posts the receipt whole; a posted receipt is taken back by "Batalkan".
class frmterima : public Screen
{
    Q_OBJECT
public:
    explicit frmterima(App &app);
    ~frmterima() override;

    QGroupBox *Frame1;
    QLabel *Label1;
    DatePicker *dttanggal;
    QLabel *Label2;
    QLineEdit *txtsupplier;
    QLabel *Label3;
    QLineEdit *txtfaktur;
    QLabel *Label4;
    QLineEdit *txtjumlah;
    QLabel *Label5;
    QLineEdit *txtkode;
    QLabel *Label6;
    QLineEdit *txtharga;
    QLabel *lblpesan;
    GridView *DataGrid1;
    QLabel *lbltotal;
    QPushButton *cmdhapus;
    QPushButton *cmdsimpan;
    QPushButton *cmdbatal;
    QPushButton *cmdtutup;

    void on_txtkode_returnPressed();
    void on_txtjumlah_returnPressed();
    void on_txtharga_returnPressed();
    void on_cmdhapus_clicked();
    void on_cmdsimpan_clicked();
    void on_cmdbatal_clicked();
    void on_cmdtutup_clicked();

    // The receipt as entered so far.
    Receipt receipt() const;

private:
    void say(const QString &text, bool refused);
    void lineEdited(QStandardItem *item);
    void lotEdited(QStandardItem *item);
    void showTotal();
    void clearLines();

    std::unique_ptr<ReceiptService> m_service;
    QStandardItemModel *m_lines;
    bool m_filling = false;
};

} // namespace gudang
