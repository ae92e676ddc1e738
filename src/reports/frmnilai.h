#pragma once

#include "periodscreen.h"
#include "ui/screen.h"

class QLabel;
class QPushButton;

namespace gudang {

class DatePicker;
class ReportEngine;

// What the stock is worth at the end of a day (today unless another is typed): each goods'
// quantity, average cost and value, with the totals, to the window or the printer.
class frmnilai : public Screen
{
    Q_OBJECT
public:
    explicit frmnilai(App &app);

    QLabel *Label1;
    DatePicker *dttanggal;
    QPushButton *cmdlihat;
    QPushButton *cmdcetak;
    QPushButton *cmdtutup;

    void on_cmdlihat_clicked();
    void on_cmdcetak_clicked();
    void on_cmdtutup_clicked();

private:
    void produce(int destination);
    ReportEngine *m_engine;
};

// The goods out of a period and what they cost (HPP), per goods with the totals.
class frmhpp : public PeriodReportScreen
{
    Q_OBJECT
public:
    explicit frmhpp(App &app);
};

// The purchase prices of one goods: each receipt's date, supplier, invoice, quantity and
// price, and the average cost before and after it.
class frmhargabeli : public Screen
{
    Q_OBJECT
public:
    explicit frmhargabeli(App &app);

    QLabel *Label1;
    QLineEdit *txtkode;
    QPushButton *cmdlihat;
    QPushButton *cmdcetak;
    QPushButton *cmdtutup;

    void on_txtkode_returnPressed();
    void on_cmdlihat_clicked();
    void on_cmdcetak_clicked();
    void on_cmdtutup_clicked();

private:
    void produce(int destination);
    ReportEngine *m_engine;
};

} // namespace gudang
