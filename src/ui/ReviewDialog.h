#pragma once
// The review of another set of values against what the window's edits hold: a
// file, the controller or the standard values. Nothing reaches the controller
// from here; "Apply" only hands back the ticked values for the edits.

#include "controller/ParameterSet.h"

#include <QDialog>
#include <QString>

#include <array>
#include <optional>

class QCheckBox;
class QColor;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The marks every review of differences shows: a differing row's mark, the
// colour behind a value outside its row's range, and the note that says so.
QString ReviewDiffersMark();
QColor ReviewWarningColour();
QString ReviewRangeNote(int row, bool unticked);

class ReviewDialog : public QDialog
{
    Q_OBJECT
  public:
    // The table's columns.
    enum Column { ColumnRow, ColumnWindow, ColumnOther, ColumnMark, ColumnNote, ColumnCount };

    // `current`: the edits' texts; `other` with `source` saying where it comes
    // from ("File: site-a.mvp", "Controller on COM1", ...).
    ReviewDialog(const std::array<QString, kRowCount> &current, const ParameterSet &other,
                 const QString &source, QWidget *parent = nullptr);

    // Compares with the standard values instead (the ticks start afresh).
    void compareWithStandardValues();

    const ParameterComparison &comparison() const { return comparison_; }
    QString summaryText() const;
    QString sourceText() const;

    // The table row showing parameter row `row`.
    int tableRowOf(int row) const { return row; }
    bool isTicked(int row) const;
    // As a click on the row's box: ticking a value outside its range asks first.
    void setTicked(int row, bool ticked);
    void setDifferencesOnly(bool on);

    // Per row, the text to put into its edit: the other value of each differing
    // row still ticked.
    std::array<std::optional<QString>, kRowCount> chosenTexts() const;

    QTableWidget *table() const { return table_; }
    QCheckBox *differencesOnlyBox() const { return differencesOnly_; }
    QPushButton *applyButton() const { return apply_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *standardValuesButton() const { return standard_; }

  private:
    void fill();
    void applyFilter();
    void rowTicked(QTableWidgetItem *item);

    std::array<QString, kRowCount> current_;
    ParameterSet other_;
    QString source_;
    ParameterComparison comparison_;

    QLabel *sourceLabel_ = nullptr;
    QLabel *summary_ = nullptr;
    QTableWidget *table_ = nullptr;
    QCheckBox *differencesOnly_ = nullptr;
    QPushButton *standard_ = nullptr;
    QPushButton *apply_ = nullptr;
    QPushButton *cancel_ = nullptr;
    // Values outside their range start unticked; the first one ticked asks, and
    // a yes holds for the rest of this review.
    bool outOfRangeAllowed_ = false;
};
