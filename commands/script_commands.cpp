// SPDX-License-Identifier: GPL-2.0-or-later
#include "commands/script_commands.h"
#include "commands/command_help.h"
#include "commands/command_output.h"
#include "commands/inventory_text.h"
#include "commands/item_names.h"
#include "gamedata/item_catalogue.h"
#include "gamedata/saved_game_files.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs the commands that work without the editor's screen: listing games, showing, setting and
// copying inventories, and listing items. isScriptCommand() tells whether the arguments name one,
// and runScriptCommand() parses them into a CommandLine, checks options and operands, and calls
// the command's run function. The steps return goesOn to continue or an exit status that ends the
// command, and an error step prints its own message first. A change is made on a copy of the
// loaded inventory and reaches storeGame() only after everything was accepted. Output shares one
// buffer, which outputFinished() has to write at the end.
enum class Command { list, show, set, copy, items };

struct CommandName {
    const char* name;
    Command command;
};
// Read in both directions, by findCommand() for parsing and by nameOf() for messages; a new
// command needs its entry here and a case in runScriptCommand().
constexpr CommandName commandNames[] = {{"list", Command::list},
                                        {"show", Command::show},
                                        {"set", Command::set},
                                        {"copy", Command::copy},
                                        {"items", Command::items}};

// set's game, its 20 slots and a directory are the most a command takes.
constexpr int mostOperands = inventorySlots + 4;
// A text of 20 slots that someone has edited, with room for comments.
constexpr size_t longestInventoryText = size_t(64) << 10;
constexpr const char* fromStandardInput = "-";

// The pointers lead into argv; nothing is copied.
struct CommandLine {
    Command command = Command::list;
    bool json = false;
    bool noBackup = false;
    const char* from = nullptr;
    const char* operands[mostOperands] = {};
    int operandCount = 0;
};

// What the steps of a command return while it goes on; any other value is
// the exit status it ends with.
constexpr int goesOn = -1;

CommandOutput output;
// The extra byte serves twice: it shows that a text is over the limit, and it holds the NUL after
// one that fits.
char inventoryText[longestInventoryText + 1];

// command keeps its value when the word is unknown.
bool findCommand(const char* word, Command& command) {
    for (const CommandName& known : commandNames) {
        if (strcmp(word, known.name) == 0) {
            command = known.command;
            return true;
        }
    }
    return false;
}

const char* nameOf(Command command) {
    for (const CommandName& known : commandNames)
        if (known.command == command)
            return known.name;
    return "";
}

bool startsWith(const char* text, const char* start) {
    return strncmp(text, start, strlen(start)) == 0;
}

// Completes and writes the message, so the caller passes the line without having ended it.
int usageError(ErrorLine& line) {
    line.text("; try 'dravedit --help'").end();
    return statusUsage;
}

// The options, wherever they stand before "--", and the operands after the
// command's name.
int readCommand(int argc, char** argv, CommandLine& line) {
    // The word after a separate "--from" is taken whatever it looks like, so "--from -" means
    // standard input. After "--", words that begin with '-' are operands.
    bool optionsEnded = false;
    bool commandSeen = false;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        // A lone "-" is no option here and falls through to the operands.
        if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            if (strcmp(argument, "--") == 0)
                optionsEnded = true;
            else if (strcmp(argument, "--json") == 0)
                line.json = true;
            else if (strcmp(argument, "--no-backup") == 0)
                line.noBackup = true;
            else if (startsWith(argument, "--from="))
                line.from = argument + strlen("--from=");
            else if (strcmp(argument, "--from") == 0 && index + 1 < argc)
                line.from = argv[++index];
            else if (strcmp(argument, "--from") == 0) {
                ErrorLine error;
                return usageError(error.text("option '--from' needs a FILE"));
            } else if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0) {
                // Help is printed as soon as it is met, without looking at later arguments; the
                // status returned is not goesOn, so no command runs.
                output.text(helpCommands);
                return output.finish() ? statusSuccess : statusInputOutput;
            } else {
                ErrorLine error;
                return usageError(error.text("unknown option '").shown(argument).text("'"));
            }
            continue;
        }
        // The command's name is not stored as an operand, so operands[0] is the first word after
        // it.
        if (!commandSeen) {
            commandSeen = findCommand(argument, line.command);
            continue;
        }
        // Keeps the write below inside the array; operandsError() applies the command's own,
        // narrower limits later.
        if (line.operandCount == mostOperands) {
            ErrorLine error;
            return usageError(error.text(nameOf(line.command)).text(": too many operands"));
        }
        line.operands[line.operandCount++] = argument;
    }
    return goesOn;
}

// Options are accepted in any place before the command is known, so whether they suit it is
// checked here. Only the first unsuitable one is reported.
int optionsError(const CommandLine& line) {
    const char* option = nullptr;
    if (line.json && line.command != Command::list && line.command != Command::show &&
        line.command != Command::items)
        option = "--json";
    else if (line.noBackup && line.command != Command::set && line.command != Command::copy)
        option = "--no-backup";
    else if (line.from != nullptr && line.command != Command::set)
        option = "--from";
    if (option == nullptr)
        return goesOn;
    ErrorLine error;
    error.text(nameOf(line.command)).text(": takes no option '").text(option).text("'");
    return usageError(error);
}

// Both limits are inclusive; form is the usage that the message shows.
int operandsError(const CommandLine& line, int least, int most, const char* form) {
    if (line.operandCount >= least && line.operandCount <= most)
        return goesOn;
    ErrorLine error;
    error.text(line.operandCount < least ? "too few operands: " : "too many operands: ");
    return usageError(error.text("dravedit ").text(form));
}

// Empty text is no number, which makes "=onion" no assignment.
bool isDigits(const char* text, size_t length) {
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// A game number, 1 to 999, in decimal digits; the exit status where it is not.
int readGameNumber(const char* text, int16_t& n) {
    // The loop stops once value passes 999, so a long row of digits cannot overflow: "12345" stops
    // at 1234 and is refused. Characters that are no digits spoil value, but isDigits() then
    // refuses the text. "007" is game 7.
    size_t length = strlen(text);
    long value = 0;
    for (size_t i = 0; i < length && value <= lastGameNumber; ++i)
        value = value * 10 + (text[i] - '0');
    if (!isDigits(text, length) || value < firstGameNumber || value > lastGameNumber) {
        ErrorLine error;
        error.text("'").shown(text).text("' is no game number (1 to 999)");
        return usageError(error);
    }
    n = static_cast<int16_t>(value);
    return goesOn;
}

// SLOT=ITEM: "3=onion", "12=-1"; a slot in digits before the first '='.
bool isAssignment(const char* operand) {
    // Only the first '=' divides the operand. A word such as "old=saves" is no assignment, because
    // its left side is not digits, and can be the directory.
    const char* equals = strchr(operand, '=');
    return equals != nullptr && isDigits(operand, size_t(equals - operand));
}

// Changes the working directory of the whole process, so relative paths given by the user have to
// be opened before this. Null stays in the current one.
int enterDirectory(const char* directory) {
    if (directory == nullptr)
        return goesOn;
    if (*directory == '\0') {
        ErrorLine error;
        error.text("the directory name is empty").end();
        return statusUsage;
    }
    // A null result means success; otherwise it is the cause to print.
    if (const char* cause = platform::enterDirectory(directory)) {
        ErrorLine error;
        error.text("cannot use the directory '").shown(directory).text("': ").text(cause).end();
        return statusUsage;
    }
    // Set only after the change succeeded, so that later messages show files by the path the user
    // knows.
    setShownDirectory(directory);
    return goesOn;
}

// Game n's file, by the name to show; the exit status where there is none.
int findGame(int16_t n, char (&name)[saveFileNameBytes], char (&found)[saveFileNameBytes]) {
    // name is built from the number and used to read the file and in messages; found receives the
    // name for the listing.
    saveFileName(n, name);
    if (platform::findOrdinaryFile(name, found, sizeof found))
        return goesOn;
    ErrorLine error;
    error.file(name).text(": no such saved game").end();
    return statusMissingGame;
}

// Returns the input/output status; storeGame() discards it where a refusal has a status of its
// own.
int fileError(const char* name, const char* cause, const char* more = "") {
    ErrorLine error;
    error.file(name).text(": ").text(cause).text(more).end();
    return statusInputOutput;
}

// The system's words for the cause stand between what failed and what after.
int ioError(const char* name, const char* what, const char* after = "") {
    ErrorLine error;
    error.file(name).text(": ").text(what).text(": ").text(platform::lastFileErrorText());
    error.text(after).end();
    return statusInputOutput;
}

// The output commands end with this, since a full disk or a closed pipe may show only when the
// buffer is written.
int outputFinished() {
    if (output.finish())
        return statusSuccess;
    ErrorLine error;
    error.text("cannot write to standard output: ").text(platform::lastFileErrorText()).end();
    return statusInputOutput;
}

// The first 80 bytes of the file, its description up to the first NUL.
struct Description {
    uint8_t bytes[descriptionBytes];
    size_t count;  // as many as the file holds, up to 80
    size_t length; // to the first NUL
};

int readGameDescription(const char* name, Description& description) {
    // A file shorter than 80 bytes is no error here, and count tells how much was there; only a
    // negative result is.
    long count = platform::readFileStart(name, description.bytes, descriptionBytes);
    if (count < 0)
        return ioError(name, "cannot be read");
    description.count = static_cast<size_t>(count);
    // Searches only the bytes that were read; without a NUL among them, all of them are the
    // description.
    const void* nul = memchr(description.bytes, 0, description.count);
    description.length = nul == nullptr
                             ? description.count
                             : size_t(static_cast<const uint8_t*>(nul) - description.bytes);
    return goesOn;
}

int loadGame(int16_t n, const char* name, Inventory& inventory, bool forWriting) {
    // The game is loaded by its number; name serves the messages alone.
    switch (tryLoadInventory(n, inventory)) {
    case LoadResult::cannotOpen:
        return ioError(name, "cannot be opened");
    case LoadResult::tooShort:
        return fileError(name, "too short to hold an inventory, or unreadable");
    case LoadResult::readOnly:
        // A read-only file is good enough for show and for the source of a copy. Only a command
        // that will store is stopped, before it does any work.
        if (forWriting)
            return fileError(name, "cannot be opened for writing; nothing written");
        break;
    case LoadResult::writable:
        break;
    }
    return goesOn;
}

// Leaves the JSON object open: list closes it directly, while show adds the slots first.
// "description" ends at the first NUL, but "description_bytes" also gives the bytes after it.
void jsonGame(int16_t n, const char* found, const Description& description) {
    output.text("{\"number\": ").number(n).text(", \"file\": ").jsonText(found);
    output.text(", \"description\": ").jsonDescription(description.bytes, description.length);
    output.text(", \"description_bytes\": ").jsonBytes(description.bytes, description.count);
}

// Numbers are tried upwards from 1 until a file is missing, so with games 1, 2 and 4 only 1 and 2
// are listed.
int runList(const CommandLine& line) {
    beginSavedGameScan();
    int16_t n = firstGameNumber;
    int status = goesOn;
    for (; n <= lastGameNumber; ++n) {
        char name[saveFileNameBytes];
        char found[saveFileNameBytes];
        saveFileName(n, name);
        if (!platform::findOrdinaryFile(name, found, sizeof found))
            break;
        Description description;
        status = readGameDescription(name, description);
        // Leaves the loop rather than the function, so that endSavedGameScan() still pairs with
        // the begin above.
        if (status != goesOn)
            break;
        if (line.json) {
            // The separator goes before each object, so the last one needs no special case.
            output.text(n == firstGameNumber ? "[\n  " : ",\n  ");
            jsonGame(n, found, description);
            output.character('}');
        } else {
            output.number(n).character('\t');
            output.shownDescription(description.bytes, description.length);
            output.character('\t').text(found).character('\n');
        }
    }
    endSavedGameScan();
    if (status != goesOn)
        return status;
    // n is still the first number when no game was found, and the array was never opened; both
    // brackets are then written here.
    if (line.json)
        output.text(n == firstGameNumber ? "[]\n" : "\n]\n");
    return outputFinished();
}

// An item's number, name and category, which end a line of show and of
// items: the members of a JSON object and its '}', or fields after tabs.
void itemFields(ItemId item, bool json) {
    const char* label = categoryLabel(itemCategory(item));
    if (json) {
        output.text("\"item\": ").number(item).text(", \"name\": ").jsonText(itemName(item));
        output.text(", \"category\": ").jsonText(label).character('}');
    } else {
        output.number(item).character('\t').text(itemName(item)).character('\t');
        output.text(label).character('\n');
    }
}

int runShow(const CommandLine& line) {
    int16_t n = 0;
    char name[saveFileNameBytes];
    char found[saveFileNameBytes];
    Description description;
    Inventory inventory;
    // Each step runs only if the one before it succeeded, and nothing is appended to the output
    // until all have, so a failure prints no half-finished game.
    int status = readGameNumber(line.operands[0], n);
    if (status == goesOn)
        status = findGame(n, name, found);
    if (status == goesOn)
        status = readGameDescription(name, description);
    if (status == goesOn)
        status = loadGame(n, name, inventory, false);
    if (status != goesOn)
        return status;
    if (line.json) {
        jsonGame(n, found, description);
        output.text(", \"slots\": [");
    } else {
        // Both heading lines begin with '#', which readInventoryText() passes over, so this output
        // can be given back to set.
        output.text("# game ").number(n).text(", ").text(found).text(": ");
        output.shownDescription(description.bytes, description.length);
        output.text("\n# slot\titem\tname\tcategory\n");
    }
    for (int slot = 0; slot < inventorySlots; ++slot) {
        if (line.json)
            output.text(slot == 0 ? "\n  {\"slot\": " : ",\n  {\"slot\": ");
        // Slots count from 0 in the array and from 1 for the user.
        output.number(slot + 1).text(line.json ? ", " : "\t");
        itemFields(inventory.slots[slot], line.json);
    }
    // Closes the array, and also the object that jsonGame() left open.
    if (line.json)
        output.text("\n]}\n");
    return outputFinished();
}

// The source of the --from text as its messages name it.
const char* fromTextName(const char* path) {
    return strcmp(path, fromStandardInput) == 0 ? "standard input" : path;
}

// The text of --from, read before the command goes into its directory, where
// a relative FILE would no longer be found.
int readFromText(const char* path, size_t& length) {
    bool standardInput = strcmp(path, fromStandardInput) == 0;
    FILE* file = standardInput ? stdin : fopen(path, "rb");
    ErrorLine error;
    // The messages below share this beginning, each adding its own cause.
    error.shown(fromTextName(path)).text(": ");
    if (file == nullptr) {
        error.text(platform::lastFileErrorText()).end();
        return statusInputOutput;
    }
    // Asks for one byte more than the limit: 65536 bytes are accepted, and a count of 65537 proves
    // the text too long without asking for the file's size, which a pipe does not have.
    length = fread(inventoryText, 1, sizeof inventoryText, file);
    // Asked before fclose, after which the stream may no longer be used.
    bool failed = ferror(file) != 0;
    if (!standardInput)
        fclose(file);
    if (failed) {
        error.text(platform::lastFileErrorText()).end();
        return statusInputOutput;
    }
    if (length > longestInventoryText) {
        error.text("too long for an inventory's text (64 KiB at most)").end();
        return statusUnknownItem;
    }
    // length is at most the limit here, so the NUL lands in the last byte at the furthest.
    inventoryText[length] = '\0';
    return goesOn;
}

// The slots that SLOT=ITEM operands give, over the game as loaded.
int assignSlots(const char* name, const char* const* assignments, int count, Inventory& inventory) {
    bool given[inventorySlots] = {};
    for (int i = 0; i < count; ++i) {
        // Relies on runSet() having passed every operand through isAssignment(): there is an '=',
        // and only digits stand before it.
        const char* equals = strchr(assignments[i], '=');
        long slot = 0;
        // Stops as soon as the slot is above 20, so many digits cannot overflow: "99999=x" stops
        // at 99.
        for (const char* at = assignments[i]; at < equals && slot <= inventorySlots; ++at)
            slot = slot * 10 + (*at - '0');
        // given is looked at last, once the slot is known to be within the array.
        if (slot < 1 || slot > inventorySlots || given[slot - 1]) {
            ErrorLine error;
            error.text("'").shown(assignments[i]).text("': ");
            error.text(slot < 1 || slot > inventorySlots ? "the slots are 1 to 20"
                                                         : "the slot is given twice");
            return usageError(error);
        }
        given[slot - 1] = true;
        ItemChoice choice = chooseItem(equals + 1, strlen(equals + 1));
        if (!choice.chosen) {
            ErrorLine error;
            error.file(name).text(": slot ").number(slot).text(": '").shown(equals + 1);
            error.text("': ").text(choice.why).text("; nothing written").end();
            // Earlier assignments remain in inventory, but the caller stores nothing after a
            // status other than goesOn.
            return statusUnknownItem;
        }
        inventory.slots[slot - 1] = choice.item;
    }
    return goesOn;
}

// Stores over the game as last loaded, unless nothing would change.
int storeGame(int16_t n, const char* name, const Inventory& loaded, const Inventory& inventory,
              bool noBackup) {
    // Nothing is opened and no backup is made when the slots are the same, as after "set" with the
    // item already there, or a copy between equal inventories.
    if (memcmp(&loaded, &inventory, sizeof loaded) == 0)
        return statusSuccess;
    switch (tryStoreInventory(n, inventory, !noBackup)) {
    case StoreResult::stored:
        return statusSuccess;
    case StoreResult::cannotOpen:
        return ioError(name, "cannot be opened for writing", "; nothing written");
    case StoreResult::tooShort:
        return fileError(name, "too short to hold an inventory, or unreadable; nothing written");
    // Refused, unlike the input/output failures: the file itself is sound, and the status lets a
    // script tell the two apart.
    case StoreResult::inUse:
        fileError(name, "another program keeps the file locked for writing; nothing written");
        return statusRefused;
    case StoreResult::changed:
        fileError(name, "changed by another program since it was read; nothing written");
        return statusRefused;
    case StoreResult::backupFailed: {
        // The message names the backup file rather than the game, since that is the one that could
        // not be written.
        char backup[saveFileNameBytes];
        backupFileName(n, backup);
        return fileError(backup, "the backup cannot be written; nothing written",
                         " (--no-backup stores without one)");
    }
    case StoreResult::closeFailed:
        // The block was on the disk, synced, before the close.
        return ioError(name, "stored, but closing the file failed");
    case StoreResult::writeFailed:
        break;
    }
    return ioError(name, "the write failed", "; the inventory as it was is put back");
}

int runSet(const CommandLine& line) {
    // operandsError() has made sure of at least one operand, the game's number, so count is never
    // negative.
    const char* const* assignments = line.operands + 1;
    int count = line.operandCount - 1;
    const char* directory = nullptr;
    // Only the last operand can be the directory: "1 3=onion saves" leaves one assignment and
    // takes "saves". A last word of the form "3=x" counts as an assignment.
    if (count > 0 && !isAssignment(assignments[count - 1]))
        directory = assignments[--count];
    for (int i = 0; i < count; ++i) {
        if (!isAssignment(assignments[i])) {
            ErrorLine error;
            return usageError(error.text("'").shown(assignments[i]).text("' is no SLOT=ITEM"));
        }
    }
    // Equal when both sources are given or neither is; exactly one is wanted.
    if ((count > 0) == (line.from != nullptr)) {
        ErrorLine error;
        return usageError(error.text(count > 0 ? "set takes SLOT=ITEM or --from FILE, not both"
                                               : "set needs SLOT=ITEM... or --from FILE"));
    }
    int16_t n = 0;
    size_t textLength = 0;
    char name[saveFileNameBytes];
    char found[saveFileNameBytes];
    Inventory loaded;
    // The number is checked before standard input is read, so a mistyped one does not wait for
    // text. The text is read before the directory changes, and the game is loaded last.
    int status = readGameNumber(line.operands[0], n);
    if (status == goesOn && line.from != nullptr)
        status = readFromText(line.from, textLength);
    if (status == goesOn)
        status = enterDirectory(directory);
    if (status == goesOn)
        status = findGame(n, name, found);
    if (status == goesOn)
        status = loadGame(n, name, loaded, true);
    if (status != goesOn)
        return status;
    // Edits go into a copy, since loaded is still needed to judge unknown numbers and to see
    // whether anything changed.
    Inventory inventory = loaded;
    if (line.from == nullptr) {
        status = assignSlots(name, assignments, count, inventory);
    } else {
        InventoryTextError error{};
        if (!readInventoryText(inventoryText, textLength, loaded, inventory, error)) {
            ErrorLine shown;
            shown.shown(fromTextName(line.from));
            // Gives "FILE:7: reason" for a line, or "FILE: reason" when the text as a whole is at
            // fault.
            if (error.line > 0)
                shown.text(":").number(error.line);
            // The reason quotes the text, as the file has it.
            shown.text(": ").shown(error.why).text("; nothing written").end();
            status = statusUnknownItem;
        }
    }
    return status != goesOn ? status : storeGame(n, name, loaded, inventory, line.noBackup);
}

// Replaces the slots of game TO with those of game FROM. Both files must exist, and only TO has to
// be writable. With the same number twice the two loads are equal, and storeGame() has nothing to
// write.
int runCopy(const CommandLine& line) {
    int16_t from = 0;
    int16_t to = 0;
    char fromName[saveFileNameBytes];
    char toName[saveFileNameBytes];
    char found[saveFileNameBytes];
    Inventory copied;
    Inventory loaded;
    int status = readGameNumber(line.operands[0], from);
    if (status == goesOn)
        status = readGameNumber(line.operands[1], to);
    if (status == goesOn)
        status = enterDirectory(line.operandCount > 2 ? line.operands[2] : nullptr);
    if (status == goesOn)
        status = findGame(from, fromName, found);
    // found is overwritten, as copy prints neither file's name on success.
    if (status == goesOn)
        status = findGame(to, toName, found);
    // The game stored into is loaded last: the store is over its load.
    if (status == goesOn)
        status = loadGame(from, fromName, copied, false);
    if (status == goesOn)
        status = loadGame(to, toName, loaded, true);
    // loaded is what TO held and is only compared; copied is what gets written.
    return status != goesOn ? status : storeGame(to, toName, loaded, copied, line.noBackup);
}

int runItems(const CommandLine& line) {
    // Walks the catalogue alone, so no game or directory is needed. The empty slot is not among
    // the items.
    for (ItemId item = 0; item < catalogueItemCount; ++item) {
        // Opens the object that itemFields() fills and closes.
        if (line.json)
            output.text(item == 0 ? "[\n  {" : ",\n  {");
        itemFields(item, line.json);
    }
    if (line.json)
        output.text("\n]\n");
    return outputFinished();
}

} // namespace

// Decides without printing or changing anything. The first argument that is not one of the options
// skipped here settles it, so "--json list" is a command, while "--help list" is not.
bool isScriptCommand(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (strcmp(argument, "--json") == 0 || strcmp(argument, "--no-backup") == 0 ||
            startsWith(argument, "--from="))
            continue;
        // Steps over the option's value too, so that a file called "list" is not taken for the
        // command.
        if (strcmp(argument, "--from") == 0) {
            ++index;
            continue;
        }
        Command command;
        return findCommand(argument, command);
    }
    return false;
}

// Returns the process's exit status. Parsing and the option check come first, so a usage mistake
// ends the command before any directory is entered or file opened.
int runScriptCommand(int argc, char** argv) {
    CommandLine line;
    int status = readCommand(argc, argv, line);
    if (status == goesOn)
        status = optionsError(line);
    if (status != goesOn)
        return status;
    switch (line.command) {
    case Command::list:
        status = operandsError(line, 0, 1, "list [--json] [DIR]");
        if (status == goesOn)
            status = enterDirectory(line.operandCount > 0 ? line.operands[0] : nullptr);
        // list and show have their directory at a fixed place and enter it before they run; set
        // and copy enter theirs inside, between their own steps.
        return status != goesOn ? status : runList(line);
    case Command::show:
        status = operandsError(line, 1, 2, "show N [--json] [DIR]");
        if (status == goesOn)
            status = enterDirectory(line.operandCount > 1 ? line.operands[1] : nullptr);
        return status != goesOn ? status : runShow(line);
    case Command::set:
        // The upper limit equals what readCommand() can store, so only a missing number is caught
        // here; runSet() sorts out the rest.
        status = operandsError(line, 1, mostOperands, "set N SLOT=ITEM... [DIR]");
        return status != goesOn ? status : runSet(line);
    case Command::copy:
        status = operandsError(line, 2, 3, "copy FROM TO [DIR]");
        return status != goesOn ? status : runCopy(line);
    case Command::items:
        status = operandsError(line, 0, 0, "items [--json]");
        return status != goesOn ? status : runItems(line);
    }
    return statusUsage;
}
