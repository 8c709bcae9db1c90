/*
 * Chooses the database path: the working directory's copy when it reads, otherwise the program
 * folder's, after naming a present but unusable copy's problem.
 */
#include "cli/database_file.h"

#include "core/program_folder.h"
#include "tasks/shared/connection_database.h"

namespace ziv::cli {

std::filesystem::path databaseFile(Console& console, const char* name) {
    const DatabaseRead here = readConnectionDatabase(name);
    if (here.ok())
        return name;
    if (!here.missing)
        console.reason(databaseProblem(name, here.error));
    return programFolder() / name;
}

}  // namespace ziv::cli
