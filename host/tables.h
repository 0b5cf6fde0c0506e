// The tables the host writes with -o: numeric table files of named columns (the impulse and pulse
// responses, the waveforms and a summary of the printed figures), written through the library's
// table writer in the format of the models' own output files.
#pragma once

#include <string>
#include <vector>

namespace amihost {

// Tables of named columns, gathered during a run and written together at its end.
class Tables {
public:
    // Adds a column to the table of file `file` (made by its first column). Columns of one table
    // have the same length: a column of another length is refused (false).
    bool add(const std::string &file, const std::string &name, std::vector<double> values);

    // Writes every table into the directory, one file each: a header line of the column names,
    // then one line per row. Empty, or the reason a table could not be written.
    std::string write(const std::string &dir) const;

    // The file names, in the order their first columns came.
    std::vector<std::string> files() const;

private:
    struct Column {
        std::string name;
        std::vector<double> values;
    };
    struct Table {
        std::string file;
        std::vector<Column> columns;
    };
    std::vector<Table> tables_;
};

// Makes the directory (and its parents) when it does not exist, and checks that files can be
// made in it. Empty, or the reason it cannot be used.
std::string make_output_dir(const std::string &dir);

} // namespace amihost
