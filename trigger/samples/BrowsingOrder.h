// The order in which a folder's files are browsed, the same on every platform and file system: the
// order file managers show, whatever order the system lists a folder in.
#pragma once

// Negative when name a comes before b, positive when after, 0 only for the same bytes. A total order
// (so a sort gives one result for one set of names, whatever order they were listed in), decided by
// the first rule that tells the names apart:
// 1. Names are read as runs of digits and single other bytes, compared in turn; a name that runs out
//    first comes first.
//    - Two runs of digits compare by their number: "kick 2" before "kick 10". Leading zeros do not
//      count ("a01" and "a1" hold the same number), and runs of any length compare without overflow
//      (by their count of digits once the leading zeros are gone, then digit by digit).
//    - Other bytes compare by value with ASCII letters folded to lower case: "K3" beside "k1" as
//      "k3" would stand. A run of digits stands where its first digit would ("a-" < "a1" < "a:").
//      Bytes above 127 are not folded and compare by value; for UTF-8 names that is the order of
//      the code points, so accented and non-Latin letters come after the ASCII ones, each case apart.
//      (Windows hands names over in its ANSI code page, where they order by that page's values.)
// 2. Names equal by rule 1 ("K3" and "k3", "a01" and "a1") compare by their bytes: "K3" before "k3",
//    "a01" before "a1".
int compareBrowsingOrder(const char* a, const char* b);
