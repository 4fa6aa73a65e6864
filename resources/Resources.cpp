// SPDX-License-Identifier: Apache-2.0
// The resources themselves are compiled in by the build; this unit only gives the
// library a body of its own.
namespace vyrn_resources {
int anchor = 0;
}
