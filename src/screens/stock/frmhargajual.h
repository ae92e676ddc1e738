#pragma once

#include "stock/receipts.h"
#include "ui/screen.h"

#include <memory>

class QLabel;
class QPushButton;

namespace gudang {

// Selling prices (Harga Jual): a code typed or scanned and Enter shows the goods, its last
// purchase price and its selling price now; the price typed and Enter (or "Simpan") keeps it,
// "Hapus Harga" takes it away. The next code follows at once.
class frmhargajual : public Screen
{
    Q_OBJECT
public:
    explicit frmhargajual(App &app);
    ~frmhargajual() override;

    QLabel *Label1;
    QLineEdit *txtkode;
    QLabel *lblbarang;
    QLabel *Label2;
    QLineEdit *txtharga;
    QLabel *lblpesan;
    QPushButton *cmdsimpan;
    QPushButton *cmdhapus;
    QPushButton *cmdtutup;

    void on_txtkode_returnPressed();
    void on_txtharga_returnPressed();
    void on_cmdsimpan_clicked();
    void on_cmdhapus_clicked();
    void on_cmdtutup_clicked();

private:
    void save(std::optional<double> price);
    void ready(bool looked);

    std::unique_ptr<ReceiptService> m_goods;
    std::unique_ptr<SellingPrices> m_prices;
    QString m_code; // the code shown; empty when none
};

} // namespace gudang
