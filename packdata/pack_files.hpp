#pragma once
// The names of the files the programs keep in a pack's directory: the two encrypted data
// files, their plain copies while the viewer runs, the list file, and the assign mode's
// files on the way to a new database.

#include <string_view>

namespace packdata {

inline constexpr std::string_view kDatabaseName = "ZARNE.DAT";  // the info database
inline constexpr std::string_view kNewsName = "ZARNE.TRN";      // the news text
// The data files decrypted, for the viewer's run; also the database's encrypted copy on
// its way to replacing the plain one.
inline constexpr std::string_view kPlainDatabaseName = "ZARNE.TMP";
inline constexpr std::string_view kPlainNewsName = "ZARNE2.TMP";
// The list file's name: twelve characters, the tenth the byte 0xC2 (shown as ┬).
inline constexpr std::string_view kListFileName = "ZARNE000.\xC2mp";
// The assign mode's plain records and their encrypted form: the database is replaced
// only by a complete encrypted file, so a run that is broken off leaves it as it was.
inline constexpr std::string_view kAssignRecordsName = "ZARNEDB.TMP";
inline constexpr std::string_view kAssignEncryptedName = "ZARNEDB.NEW";

}  // namespace packdata
