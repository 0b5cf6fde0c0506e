// What the models share at the host boundary: path parameters.
#include <gtest/gtest.h>

#include <string>

#include "ami.h"
#include "tlparam.h"

namespace {

TEST(Ami, PathOfNilInAnyCaseMeansNoFile)
{
    struct Case {
        const char *params;
        const char *path; // nullptr: no file
    };
    const Case cases[] = {
        {"(m (impout out.txt))", "out.txt"},
        {"(m (IMPOUT out.txt))", "out.txt"},
        {"(m (impout nil))", nullptr},
        {"(m (impout NIL))", nullptr},
        {"(m (impout Nil))", nullptr},
        {"(m (impout nil.txt))", "nil.txt"},
        {"(m (impout nill))", "nill"},
        {"(m (impout))", nullptr},
        {"(m (other out.txt))", nullptr},
        {"(m (sub (impout out.txt)))", nullptr},
    };
    for (const Case &c : cases) {
        tl::owned<tlParam> tree(tlParamReadStr(c.params));
        ASSERT_TRUE(tree) << c.params;
        const char *got = tl::ami_path(tree.get(), "impout");
        EXPECT_EQ(got ? std::string(got) : "<none>", c.path ? std::string(c.path) : "<none>")
            << c.params;
    }
    EXPECT_EQ(tl::ami_path(nullptr, "impout"), nullptr);
}

} // namespace
