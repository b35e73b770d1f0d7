#pragma once
// The one review before "Apply Template..." writes anything: every turnstile of
// the run, those that differ from their templates with its differing rows marked as the
// parameter review marks them, a tick per turnstile and per row, and whether to
// save to EEPROM afterwards (and check that the EEPROM took it). Nothing reaches a controller from
// here; "Write" only hands back what was ticked.

#include "controller/SiteFile.h"

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// One turnstile of the run: what was read against what its template holds, or,
// for one with nothing to write (not read, or as its template), why.
struct SiteReviewTurnstile {
    QString name;
    QString port;
    QString templateFile; // its template's file name
    std::vector<TemplateDifference> differences;
    QString reason; // set: listed with nothing to tick
};

class SiteReviewDialog : public QDialog
{
    Q_OBJECT
  public:
    enum Column { ColumnRow, ColumnRead, ColumnTemplate, ColumnMark, ColumnNote, ColumnCount };

    // Every turnstile and differing row starts ticked, except a row whose
    // template value lies outside the row's range: that one is written only when
    // the technician ticks it.
    SiteReviewDialog(const QString &site, std::vector<SiteReviewTurnstile> turnstiles,
                     QWidget *parent = nullptr);

    int turnstileCount() const { return static_cast<int>(turnstiles_.size()); }
    const SiteReviewTurnstile &turnstile(int index) const { return turnstiles_[index]; }

    // A turnstile counts as ticked while any of its rows is.
    bool isTurnstileTicked(int index) const;
    void setTurnstileTicked(int index, bool ticked);
    bool isRowTicked(int index, int row) const;
    void setRowTicked(int index, int row, bool ticked);
    bool saveToEeprom() const;
    // Only with a save: a check costs an "L" and a read of every row written.
    bool verifyEeprom() const;

    // Per turnstile, in order, the differences ticked to be written (empty: leave
    // that turnstile alone).
    std::vector<std::vector<TemplateDifference>> chosen() const;
    QString summaryText() const;

    QTreeWidget *tree() const { return tree_; }
    QTreeWidgetItem *turnstileItem(int index) const;
    QTreeWidgetItem *rowItem(int index, int row) const;
    QCheckBox *saveBox() const { return save_; }
    QCheckBox *verifyBox() const { return verify_; }
    QPushButton *writeButton() const { return write_; }
    QPushButton *cancelButton() const { return cancel_; }
    QLabel *summaryLabel() const { return summary_; }

  private:
    std::vector<SiteReviewTurnstile> turnstiles_;
    QTreeWidget *tree_ = nullptr;
    QLabel *summary_ = nullptr;
    QCheckBox *save_ = nullptr;
    QCheckBox *verify_ = nullptr;
    QPushButton *write_ = nullptr;
    QPushButton *cancel_ = nullptr;
};
