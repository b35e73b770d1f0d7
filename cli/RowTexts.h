#pragma once
// How the tool lists rows, shared by a port's job and a site's.

#include <QString>
#include <vector>

// A row's caption without the row number it starts with.
QString CaptionText(int row);
// A row's caption as the window shows it, number included.
QString FullCaption(int row);
// "NN  VALUE  caption": one line of read output.
QString RowLine(int row, int value);
// "04, 09": rows by their numbers.
QString RowList(const std::vector<int> &rows);
