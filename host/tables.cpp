/*
 * Collects named columns in memory, grouped by file name, and writes each group as one text table
 * with a header. Tables::add keeps the columns of a table equally long, and table_matrix relies on
 * that when it copies them into a library matrix for Tables::write. Failures come back as false or
 * as a message, with an empty string for success. make_output_dir is separate, so a caller can
 * find an unusable directory before it computes anything.
 */
#include "tables.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tlmx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tltree.h"

namespace amihost {

namespace {

// The table as a matrix with its column names as header; NULL when memory is short.
tlmx *table_matrix(const std::vector<std::string> &names,
                   const std::vector<const std::vector<double> *> &columns)
{
    // The first column sets the row count for every copy below, so there must be at least one
    // column and none may be shorter.
    const int64_t rows = static_cast<int64_t>(columns.front()->size());
    const int64_t cols = static_cast<int64_t>(columns.size());
    tl::owned<tlmx> m(tlmx_newlpk(rows, cols, 0, nullptr));
    tl::owned<tlTree> header(tlTreeMake());
    if (!m || !header)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c) {
        double *v = _tlmx_colvec(m.get(), c);
        if (!v)
            return nullptr;
        std::memcpy(v, columns[static_cast<size_t>(c)]->data(),
                    sizeof(double) * static_cast<size_t>(rows));
        if (!tlTreeAppendStr(header.get(), names[static_cast<size_t>(c)].c_str()))
            return nullptr;
    }
    if (!tlmx_hdrinstall(m.get(), header.get()))
        return nullptr;
    // Once installed, the header belongs to the matrix; releasing it keeps it from being freed
    // twice. On the earlier returns both are still owned here and are freed.
    header.release();
    return m.release();
}

} // namespace

bool Tables::add(const std::string &file, const std::string &name, std::vector<double> values)
{
    for (Table &t : tables_) {
        if (t.file != file)
            continue;
        // The first column added fixes the table's length; a later one of another length is
        // refused and the table stays as it was. A repeated name is not checked and adds another
        // column.
        if (t.columns.front().values.size() != values.size())
            return false;
        t.columns.push_back({name, std::move(values)});
        return true;
    }
    tables_.push_back({file, {{name, std::move(values)}}});
    return true;
}

std::vector<std::string> Tables::files() const
{
    std::vector<std::string> names;
    for (const Table &t : tables_)
        names.push_back(t.file);
    return names;
}

std::string Tables::write(const std::string &dir) const
{
    // Every value with the 17 significant digits that read back unchanged: the tables of two
    // builds compare to the last bit.
    tlsetLG12(17, nullptr);
    for (const Table &t : tables_) {
        std::vector<std::string> names;
        // These point into the stored columns, which stay unchanged during the write, so the
        // values are copied only once, into the matrix.
        std::vector<const std::vector<double> *> columns;
        for (const Column &c : t.columns) {
            names.push_back(c.name);
            columns.push_back(&c.values);
        }
        const std::string path = (std::filesystem::path(dir) / t.file).string();
        if (columns.front()->empty())
            return "cannot write " + path + ": the table has no rows";
        tl::owned<tlmx> m(table_matrix(names, columns));
        if (!m)
            return "cannot write " + path + ": out of memory";
        // Cleared first so that an old error is not reported as the reason. A failure ends the
        // write, but files already written stay.
        errno = 0;
        if (!tlmx_printfn(m.get(), path.c_str(), "w"))
            return "cannot write " + path + (errno ? ": " + std::string(std::strerror(errno)) : "");
    }
    return {};
}

std::string make_output_dir(const std::string &dir)
{
    std::error_code ec;
    const std::filesystem::path p(dir);
    if (dir.empty())
        return "no output directory given";
    // A directory that already exists is no error here.
    std::filesystem::create_directories(p, ec);
    if (ec)
        return "cannot make the output directory " + dir + ": " + ec.message();
    if (!std::filesystem::is_directory(p, ec))
        return dir + " is not a directory";
    // Whether the directory takes new entries: one made under a name not yet taken, and removed.
    for (int k = 0; k < 100; ++k) {
        const std::filesystem::path probe = p / (".zorbik_host_check" + std::to_string(k));
        // Only a probe made by this call is removed. If the name is already a directory, nothing
        // is created and no error is set, so it still exists at the test below and the next number
        // is tried.
        if (std::filesystem::create_directory(probe, ec))
            std::filesystem::remove(probe, ec);
        if (ec)
            return "cannot write into the output directory " + dir + ": " + ec.message();
        if (!std::filesystem::exists(probe, ec))
            return {};
    }
    // Reached when all 100 probe names were taken.
    return "cannot write into the output directory " + dir;
}

} // namespace amihost
