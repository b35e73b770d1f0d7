/*
 * Holds the fixed definitions of the parameter rows and runs operations over the widgets that show
 * them. A batch walks the rows in table order and hands each one's device index, edit and caption
 * to a caller-supplied transaction, so serial traffic and error messages stay outside the table.
 * The remaining operations touch only the edits and send nothing. Whether the gate rows are on is
 * not remembered here: the caller passes it to each batch and must keep it in step with the last
 * SetGateRowsOn. Every row needs a non-null definition and edit before any of this runs.
 */
#include "ParameterTable.h"

#include "platform/Conversions.h"
#include "platform/Messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>

// clang-format off
const std::array<ParameterRowDef, kRowCount> kParameterRows = {{
    {0, 0, "00  Угол инициализации", "[ 90....150 ]", 3, 116, false,
     "Угол между нулевым положением датчика и горизонтальным положением верхнего бруса"},
    {1, 1, "01  Угол крайнего положения (+)", "[ 0 ]", 3, 0, false,
     "Угол, при достижении которого при вращении бруса в направлении (+), текущее значение угла проворота бруса устанавливается равным углу рабочего хода"},
    {2, 2, "02  Угол крайнего положения (-)", "[ 240 ]", 3, 240, false,
     "Угол, при достижении которого при вращении бруса в направлении (-), текущее значение угла проворота бруса устанавливается равным углу рабочего хода"},
    {3, 3, "03  Угол включения двигателя для возврата в исх. положение (+)", "[ 110...119 ]", 3, 117, false,
     "Угол включения двигателя для возврата бруса в исходное положение при отводе его в сторону (+)"},
    {4, 4, "04  Угол включения двигателя для возврата в исх. положение (-)", "[ 121...130 ]", 3, 123, false,
     "Угол включения двигателя для возврата бруса в исходное положение при отводе его в сторону (-)"},
    {5, 5, "05  Угол срабатывания муфты (+)", "[ 3...12 ]", 3, 6, false,
     "Угол между исходным положением или предыдущим срабатыванием и текущим срабатыванием. После каждого срабатывания муфты значение  становится равным 0"},
    {6, 6, "06  Угол срабатывания муфты (-)", "[ 253...241 ]", 3, 249, false,
     "Угол между исходным положением или предыдущим срабатыванием и текущим срабатыванием. После каждого срабатывания муфты значение  становится равным 256"},
    {7, 7, "07  Угол перехода бол/мал скорость (+)", "[ 60...110 ]", 3, 65, false,
     "Угол переключения двигателя с большей скорости на меньшую (+)"},
    {8, 8, "08  Угол перехода бол/мал скорость (-)", "[ 130...180 ]", 3, 175, false,
     "Угол переключения двигателя с большей скорости на меньшую (-)"},
    {9, 9, "09  Значение низкой скорости", "[ 140...210 ]", 3, 175, false,
     "Длительность импульсов ШИМ низкой скорости"},
    {10, 10, "10  Значение высокой скорости", "[ 170...250 ]", 3, 240, false,
     "Длительность импульсов ШИМ высокой скорости"},
    // The "c" of "cек." in this hint is the Latin letter.
    {11, 11, "11  Время ожидания прохода после разрешения", "[ 1...250 ]", 2, 10, false,
     "Время (cек.) между получением команды на проход и отменой этой команды, если проход не состоялся"},
    {12, 12, "12  Угол рабочего хода", "[ 120 ]", 3, 120, false,
     "Угол, при достижении которого один брус занимает положение другого"},
    {13, 13, "13  Режим прохода ", "[ 0...3 ]", 3, 0, false,
     "0 - управляемый вход/выход, 1 - свободный вход и управляемый выход, 2 - свободный выход и управляемый вход, 3 - свободный вход/выход с возможностью блокировки"},
    {14, 14, "14 Угол включения двигателя после разрешения (+)", "[ 119...100 ]", 3, 100, false,
     "Угол включения двигателя при движении бруса после разрешения (+)"},
    {15, 15, "15 Угол включения двигателя после разрешения (-)", "[ 121...140 ]", 3, 140, false,
     "Угол включения двигателя при движении бруса после разрешения (-)"},
    // The controller keeps the gate values at device indices 18..20; 16 and 17 are not sent.
    {16, 18, "16  Угол перехода бол/мал скорость (+) при возврате  (для калитки)", nullptr, 3, -1, true, nullptr},
    {17, 19, "17  Угол перехода бол/мал скорость (-) при возврате  (для калитки)", nullptr, 3, -1, true, nullptr},
    {18, 20, "18 Длит. паузы перед возвратом в исх. положение  (для калитки)", nullptr, 2, -1, true, nullptr},
}};
// clang-format on

QColor GateRowOnColour()
{
    // A default-constructed palette takes the application's colours, so this follows the desktop
    // theme, unlike the fixed grey of the off state.
    return QPalette().color(QPalette::Active, QPalette::Base);
}

QColor GateRowOffColour()
{
    // The classic menu colour, which the gate rows wear while switched off.
    return QColor(0xF0, 0xF0, 0xF0);
}

// Nothing is rolled back on failure: if row 05 fails, rows 00..04 keep what their transactions did
// and rows 06 onwards are not attempted. No message is shown here because the failing transaction
// has already shown one.
bool ParameterTable::runBatch(const RowTransaction &transaction, bool gateRowsOn) const
{
    for (int n = 0; n < kMainRowCount; ++n) {
        const ParameterRow &r = rows_[n];
        if (!transaction(r.def->deviceIndex, r.edit, r.caption))
            return false;
    }
    // Skipped gate rows count as success, so a batch with them off is complete after 16
    // transactions.
    if (!gateRowsOn)
        return true;
    // Position and device index part ways here: n = 16 sends index 18, n = 17 sends 19 and n = 18
    // sends 20. Passing n itself would address the wrong parameter.
    for (int n = kMainRowCount; n < kRowCount; ++n) {
        const ParameterRow &r = rows_[n];
        if (!transaction(r.def->deviceIndex, r.edit, r.caption))
            return false;
    }
    return true;
}

bool ParameterTable::ReadAll(const RowTransaction &read, bool gateRowsOn) const
{
    return runBatch(read, gateRowsOn);
}

bool ParameterTable::WriteAll(const RowTransaction &write, bool gateRowsOn) const
{
    // Leaving early keeps the success message from following the error message of a failed row.
    if (!runBatch(write, gateRowsOn))
        return false;
    ShowMessage(Msg::ParametersWritten);
    return true;
}

void ParameterTable::FillStandardValues() const
{
    // Stops before the gate rows because their standardValue is -1, which would otherwise appear
    // as text and be refused by WriteParameter as below 0.
    for (int n = 0; n < kMainRowCount; ++n)
        rows_[n].edit->setText(IntToStr(rows_[n].def->standardValue));
}

void ParameterTable::Clear() const
{
    for (const ParameterRow &r : rows_)
        r.edit->clear();
}

void ParameterTable::SetGateRowsOn(bool on) const
{
    for (int n = kMainRowCount; n < kRowCount; ++n) {
        QLineEdit *edit = rows_[n].edit;
        edit->setEnabled(on);
        // A copy is edited and set back below, so the edit's other colours survive the switch.
        QPalette pal = edit->palette();
        const QColor colour = on ? GateRowOnColour() : GateRowOffColour();
        // A disabled edit draws with the Disabled group, so both must carry it.
        pal.setColor(QPalette::Active, QPalette::Base, colour);
        // Without the Inactive group the field could change colour whenever its window loses
        // focus.
        pal.setColor(QPalette::Inactive, QPalette::Base, colour);
        pal.setColor(QPalette::Disabled, QPalette::Base, colour);
        edit->setPalette(pal);
    }
}
