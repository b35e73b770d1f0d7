#pragma once
// One cell of a CSV file the program writes: quoted where its text needs it, and
// never taken for a formula by a spreadsheet. A cell whose text begins with
// '=', '+', '-', '@', a tab or a CR is run as a formula (or as a DDE command) by
// the spreadsheets a customer opens these files in, and names typed by people
// reach every CSV: such a cell gets a leading "'", which the spreadsheet shows
// the text behind and does not run.

#include <QString>

[[nodiscard]] QString CsvCell(const QString &text, QChar separator = u',');
