#include "data/dictionary.h"

#include <deque>
#include <QByteArray>

namespace koral {

namespace {

constexpr FieldType Str = FieldType::String;
constexpr FieldType CStr = FieldType::CString;
constexpr FieldType Long = FieldType::Long;
constexpr FieldType Dec = FieldType::Decimal;
constexpr FieldType Byte = FieldType::Byte;
// Marks a field whose value the file holds sealed (access details).
constexpr bool Secret = true;

// The catalogue files in declaration order. Each entry: label, prefix, table;
// fields in record order (name, type, characters or digits, scale); memos
// (name, maximum length); keys (label, components in order, unique). The
// first key is the primary key, unique except in INCPART and EXPPART.
const std::vector<FileDecl>& catalogue()
{
    static const std::vector<FileDecl> files = {
        {"NETADDR",
         "NET",
         "NETADDR",
         {
             {"NETADDR_ID", Str, 10},   {"IMPORTANCE", Str, 1},
             {"FOLLOW_UP", Str, 1},     {"FOLLOW_UP_DATE", Long},
             {"TICK", Str, 1},          {"TYPE", Str, 100},
             {"ADDRESS_ID", Str, 10},   {"COMP_NAME", Str, 40},
             {"DATE_ENTERED", Long},    {"DATE_UPDATED", Long},
             {"TITLE", Str, 200},       {"FILENAME", Str, 200},
             {"DOC_ID", Str, 10},       {"CONTACTPERSON", Str, 40},
             {"POSITION", Str, 60},     {"PHONE", Str, 20},
             {"FAXNO", Str, 20},        {"EXE_PATH", Str, 200},
             {"MAIL_PATH", Str, 200},   {"MAIL_NAME", Str, 40},
             {"USER_ID", Str, 30},      {"PASSWORD", Str, 30, 0, Secret},
             {"KEYTERM", Str, 200},     {"USERDEF01", Str, 100},
             {"USERDEF02", Str, 100},   {"USERDEF03", Str, 100},
             {"USERDEF04", Str, 100},   {"USERDEF05", Long},
             {"USERDEF06", Long},       {"USERDEF07", Dec, 11, 4},
             {"USERDEF08", Dec, 11, 4},
         },
         {{"URL", 1000},
          {"EMAIL_ADDR", 1000},
          {"WEBMASTER", 1000},
          {"SHORT_DESCRIPTION", 1000},
          {"NOTE", 60000}},
         {
             {"NetAddrIDKey", {"NETADDR_ID"}, true},
             {"TITLEKEY", {"TITLE"}},
             {"TICKKEY", {"TICK"}},
             {"IMPORTANCEKEY", {"IMPORTANCE"}},
             {"FOLLOWUPDATEKEY", {"FOLLOW_UP_DATE"}},
             {"TYPEKEY", {"TYPE"}},
             {"ADDRESSIDKEY", {"ADDRESS_ID"}},
             {"COMPNAMEKEY", {"COMP_NAME"}},
             {"DOCIDKEY", {"DOC_ID"}},
             {"EXEPATHKEY", {"EXE_PATH"}},
             {"MAILPATHKEY", {"MAIL_PATH"}},
             {"MAILNAMEKEY", {"MAIL_NAME"}},
             {"CONTACTKEY", {"CONTACTPERSON"}},
             {"POSITIONKEY", {"POSITION", "CONTACTPERSON"}},
             {"KEYTERMKEY", {"KEYTERM"}},
             {"FILENAMEKEY", {"FILENAME"}},
             {"USERDEF01KEY", {"USERDEF01"}},
             {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},
             {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},
             {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},
             {"USERDEF08KEY", {"USERDEF08"}},
         }},
        {"WEBPAGES",
         "WEB1",
         "WEBPAGES",
         {
             {"WEBPAGE_ID", Str, 10},
             {"NETADDR_ID", Str, 10},
             {"TITLE", Str, 200},
             {"DATE_ENTERED", Long},
             {"DATE_UPDATED", Long},
             {"KEYTERM", Str, 200},
             {"FILENAME", Str, 200},
             {"IMPORTANCE", Str, 1},
             {"USER_ID", Str, 30},
             {"PASSWORD", Str, 30, 0, Secret},
             {"FOLLOW_UP_DATE", Long},
             {"TICK", Str, 1},
             {"EXE_PATH", Str, 200},
             {"APPLICAT_NAME", Str, 40},
         },
         {{"URL", 1000}, {"SHORT_DESCRIPTION", 1000}, {"NOTE", 60000}},
         {
             {"WEBPAGEIDKey", {"WEBPAGE_ID"}, true},
             {"TITLEKEY", {"TITLE"}},
             {"NETADDRKEY", {"NETADDR_ID"}},
             {"EXEPATHKEY", {"EXE_PATH"}},
             {"APPLICATNAMEKEY", {"APPLICAT_NAME"}},
             {"KEYTERMKEY", {"KEYTERM"}},
             {"FILENAMEKEY", {"FILENAME"}},
             {"TICKKEY", {"TICK"}},
             {"FOLOWUPDATEKEY", {"FOLLOW_UP_DATE"}},
             {"IMPORTANCEKEY", {"IMPORTANCE"}},
         }},
        {"NETFILES",
         "NET1",
         "NETFILES",
         {
             {"NETFILE_ID", Str, 10},
             {"NETADDR_ID", Str, 10},
             {"WEBPAGE_ID", Str, 10},
             {"NOTE_ID", Str, 10},
             {"TITLE", Str, 100},
             {"DATE_ENTERED", Long},
             {"DATE_UPDATED", Long},
             {"FOLLOW_UP_DATE", Long},
             {"FILE_NAME", Str, 200},
             {"VIEWER_PATH", Str, 200},
         },
         {{"DESCRIPTION", 1000}},
         {
             {"NetFileIDKey", {"NETFILE_ID", "NETADDR_ID", "WEBPAGE_ID"}, true},
             {"NETADDRKEY", {"NETADDR_ID"}},
             {"WEBPAGEIDKEY", {"WEBPAGE_ID"}},
             {"NOTEIDKEY", {"NOTE_ID"}},
             {"TITLEKEY", {"TITLE"}},
             {"FILENAMEKEY", {"FILE_NAME", "NETADDR_ID", "WEBPAGE_ID"}},
             {"FOLLOWUPDATEKEY", {"FOLLOW_UP_DATE"}},
             {"DATEENTEREDKEY", {"DATE_ENTERED"}},
             {"DATEUPDATEDKEY", {"DATE_UPDATED"}},
         }},
        {"WEBTYPES",
         "WEB",
         "WEBTYPES",
         {
             {"TYPE", Str, 100},
             {"IMPORTANCE", Str, 1},
             {"DATE_ENTERED", Long},
             {"DATE_UPDATED", Long},
         },
         {{"NOTE", 10000}},
         {
             {"TypeKEY", {"TYPE"}, true},
             {"IMPORTANCEKEY", {"IMPORTANCE"}},
             {"DATEENTEREDKEY", {"DATE_ENTERED", "DATE_UPDATED", "TYPE"}},
             {"DATEUPDATEDKEY", {"DATE_UPDATED", "TYPE"}},
         }},
        {"KEYTERMS",
         "KEY",
         "KEYTERMS",
         {
             {"KEYTERM", Str, 200},
         },
         {},
         {
             {"KeytermKEY", {"KEYTERM"}, true},
         }},
        {"NOTES",
         "NOT",
         "NOTES",
         {
             {"NOTE_ID", Str, 10},
             {"DATE_ENTERED", Long},
             {"DATE_UPDATED", Long},
             {"FOLLOW_UP_DATE", Long},
             {"USERDEF01", Str, 100},
             {"USERDEF02", Str, 100},
             {"USERDEF03", Str, 100},
             {"USERDEF04", Str, 100},
             {"USERDEF05", Long},
             {"USERDEF06", Long},
             {"USERDEF07", Dec, 11, 4},
             {"USERDEF08", Dec, 11, 4},
         },
         {{"NOTE", 60000}},
         {
             {"NoteIDKey", {"NOTE_ID"}, true},
             {"FOLLOWUPKEY", {"FOLLOW_UP_DATE"}},
             {"DATEENTEREDKEY", {"DATE_ENTERED", "DATE_UPDATED", "NOTE_ID"}},
             {"DATEUPDATEDKEY", {"DATE_UPDATED", "NOTE_ID"}},
             {"USERDEF01KEY", {"USERDEF01"}},
             {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},
             {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},
             {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},
             {"USERDEF08KEY", {"USERDEF08"}},
         }},
        {"BROWSERS",
         "BRO",
         "BROWSERS",
         {
             {"EXE_PATH", Str, 200},
             {"APPLICAT_NAME", Str, 40},
             {"VERSION", Str, 20},
         },
         {{"DESCRIPTION", 10000}},
         {
             {"exepathKEY", {"EXE_PATH"}, true},
             {"APPLICATNAMEKEY", {"APPLICAT_NAME"}},
         }},
        {"VIEWERS",
         "VIE",
         "VIEWERS",
         {
             {"VIEWER_PATH", Str, 200},
             {"VIEWER_NAME", Str, 40},
             {"APPLICAT_CATEGORY", Str, 100},
             {"VERSION", Str, 20},
         },
         {{"DESCRIPTION", 10000}},
         {
             {"VIEWPATHKey", {"VIEWER_PATH"}, true},
             {"APPLICATCATEGORYKEY", {"APPLICAT_CATEGORY"}},
             {"VIEWERNAMEKEY", {"VIEWER_NAME"}},
         }},
        {"EMAIL",
         "EMA",
         "EMAIL",
         {
             {"EMAIL_ID", Str, 10},     {"DATE_ENTERED", Long},    {"DATE_UPDATED", Long},
             {"NETADDR_ID", Str, 10},   {"ADDRESS_ID", Str, 10},   {"EMAIL_CATEGORY", Str, 40},
             {"NAME_COMPANY", Str, 60}, {"TICK", Str, 1},          {"CONTACT", Str, 40},
             {"POSITION", Str, 60},     {"PHONE", Str, 20},        {"MOBILE", Str, 20},
             {"FAX", Str, 20},          {"MAIL_PATH", Str, 200},   {"EXE_PATH", Str, 200},
             {"USERDEF01", Str, 100},   {"USERDEF02", Str, 100},   {"USERDEF03", Str, 100},
             {"USERDEF04", Str, 100},   {"USERDEF05", Long},       {"USERDEF06", Long},
             {"USERDEF07", Dec, 11, 4}, {"USERDEF08", Dec, 11, 4},
         },
         {{"URL", 1000}, {"EMAIL_ADDRESS", 1000}, {"NOTE", 10000}},
         {
             {"EMAILIDKey", {"EMAIL_ID"}, true},
             {"EMAILCATEGORYKEY", {"EMAIL_CATEGORY"}},
             {"TICKKEY", {"TICK"}},
             {"NETADDRIDKEY", {"NETADDR_ID"}},
             {"MAILPATHKEY", {"MAIL_PATH"}},
             {"BROWSERPATHKEY", {"EXE_PATH"}},
             {"ADDRESSIDKEY", {"ADDRESS_ID"}},
             {"NAMECOMPANYKEY", {"NAME_COMPANY"}},
             {"CONTACTKEY", {"CONTACT"}},
             {"POSITIONKEY", {"POSITION", "CONTACT"}},
             {"DATEENTEREDKEY", {"DATE_ENTERED", "DATE_UPDATED", "EMAIL_ID"}},
             {"DATEUPDATEDKEY", {"DATE_UPDATED", "EMAIL_ID"}},
             {"USERDEF01KEY", {"USERDEF01"}},
             {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},
             {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},
             {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},
             {"USERDEF08KEY", {"USERDEF08"}},
         }},
        {"EMCATEG",
         "EMC",
         "EMCATEG",
         {
             {"EMAIL_CATEGORY", Str, 40},
             {"IMPORTANCE", Str, 1},
         },
         {{"NOTE", 10000}},
         {
             {"EMAILCategoryKEY", {"EMAIL_CATEGORY"}, true},
             {"IMPORTANCEKEY", {"IMPORTANCE"}},
         }},
        {"MAILAPP",
         "MAI",
         "MAILAPP",
         {
             {"MAIL_PATH", Str, 200},
             {"MAIL_NAME", Str, 40},
             {"VERSION", Str, 20},
         },
         {{"DESCRIPTION", 10000}},
         {
             {"exepathKEY", {"MAIL_PATH"}, true},
             {"APPLICATNAMEKEY", {"MAIL_NAME"}},
         }},
        {"DOCUMENT",
         "DOC",
         "DOCUMENT",
         {
             {"DOC_ID", Str, 10},     {"STATUS_ID", Str, 40},    {"IMPORTANCE", Str, 1},
             {"DELETED", Str, 1},     {"FOLLOW_UP", Str, 1},     {"FOLLOW_UP_DATE", Long},
             {"FILE_NO", Str, 10},    {"DOC_TITLE", Str, 200},   {"SUBJECT", Str, 100},
             {"DEPARTMT", Str, 100},  {"AUTHOR", Str, 40},       {"TYPIST", Str, 40},
             {"MEDIA_ID", Str, 100},  {"DOC_TYPE", Str, 100},    {"FILE_FORMAT", Str, 100},
             {"NETADDR_ID", Str, 10}, {"ADDRESS_ID", Str, 10},   {"REVIEW_ID", Str, 10},
             {"PATH_NAME", Str, 100}, {"DATE_ENTERED", Long},    {"DATE_UPDATED", Long},
             {"DATE_CREATED", Long},  {"DATE_MODIFIED", Long},   {"DATE_PUBLISHED", Long},
             {"KEYWORDS", Str, 100},  {"USERDEF01", Str, 100},   {"USERDEF02", Str, 100},
             {"USERDEF03", Str, 100}, {"USERDEF04", Str, 100},   {"USERDEF05", Long},
             {"USERDEF06", Long},     {"USERDEF07", Dec, 11, 4}, {"USERDEF08", Dec, 11, 4},
             {"FILE_NAME", Str, 200}, {"EXE_PATH", Str, 200},    {"VIEWER_PATH", Str, 200},
             {"PATH", Str, 200},
         },
         {{"NOTE", 10000}},
         {
             {"DOCIDKEY", {"DOC_ID"}, true},
             {"DOCUMENTTITLEKEY", {"DOC_TITLE"}},
             {"IMPORTANCEKEY", {"IMPORTANCE"}},
             {"DELETEDKEY", {"DELETED"}},
             {"FOLLOWUPDATEKEY", {"FOLLOW_UP_DATE"}},
             {"FOLLOWUPKEY", {"FOLLOW_UP"}},
             {"FILEIDKEY", {"FILE_NO"}},
             {"STATUSIDKEY", {"STATUS_ID"}},
             {"SUBJECTKEY", {"SUBJECT"}},
             {"DEPARTMENTKEY", {"DEPARTMT"}},
             {"MEDIAIDKEY", {"MEDIA_ID"}},
             {"KEYWORDKEY", {"KEYWORDS"}},
             {"AUTHORKEY", {"AUTHOR"}},
             {"TYPISTKEY", {"TYPIST"}},
             {"DOCTYPEKEY", {"DOC_TYPE"}},
             {"WPTYPEKEY", {"FILE_FORMAT"}},
             {"FILENAMEKEY", {"FILE_NAME"}},
             {"PATHKEY", {"PATH"}},
             {"PATHNAMEKEY", {"PATH_NAME"}},
             {"ADDRESSIDKEY", {"ADDRESS_ID"}},
             {"NETADDRIDKEY", {"NETADDR_ID"}},
             {"VIEWPATHKEY", {"VIEWER_PATH"}},
             {"EXEPATHKEY", {"EXE_PATH"}},
             {"REVIEWIDKEY", {"REVIEW_ID"}},
             {"DATEENTEREDKEY", {"DATE_ENTERED"}},
             {"DATEUPDATEDKEY", {"DATE_UPDATED"}},
             {"DATECREATEDKEY", {"DATE_CREATED"}},
             {"DATEMODIFIEDKEY", {"DATE_MODIFIED"}},
             {"DATEPUBLISHEDKEY", {"DATE_PUBLISHED"}},
             {"USERDEF01KEY", {"USERDEF01"}},
             {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},
             {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},
             {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},
             {"USERDEF08KEY", {"USERDEF08"}},
         }},
        {"IMAGES",
         "IMA",
         "IMAGES",
         {
             {"IMAGE_ID", Str, 10},     {"ENTERED", Long},
             {"UPDATED", Long},         {"FOLLOW_UP_DATE", Long},
             {"CREATED", Long},         {"MODIFIED", Long},
             {"PUBLISHED", Long},       {"IMPORTANCE", Str, 1},
             {"DOC_ID", Str, 10},       {"ADDRESS_ID", Str, 10},
             {"FILE_NAME", Str, 200},   {"FILE_FORMAT", Str, 100},
             {"VIEWER_PATH", Str, 200}, {"EXE_PATH", Str, 200},
             {"PATH_NAME", Str, 100},   {"SHORT_DESCRIPTION", Str, 200},
             {"AUTHOR", Str, 40},       {"TYPIST", Str, 40},
             {"DOC_TYPE", Str, 100},    {"MEDIA_TYPE", Str, 100},
             {"USERDEF01", Str, 100},   {"USERDEF02", Str, 100},
             {"USERDEF03", Str, 100},   {"USERDEF04", Str, 100},
             {"USERDEF05", Long},       {"USERDEF06", Long},
             {"USERDEF07", Dec, 11, 4}, {"USERDEF08", Dec, 11, 4},
         },
         {{"DESCRIPTION", 60000}},
         {
             {"IMAGEIDKEY", {"IMAGE_ID"}, true}, {"FOLLOWUPDATEKEY", {"FOLLOW_UP_DATE"}},
             {"IMPORTANCEKEY", {"IMPORTANCE"}},  {"DOCIDKEY", {"DOC_ID"}},
             {"ADDRESSIDKEY", {"ADDRESS_ID"}},   {"FILENAMEKEY", {"FILE_NAME"}},
             {"FILEFORMATKEY", {"FILE_FORMAT"}}, {"VIEWERPATHKEY", {"VIEWER_PATH"}},
             {"EXEPATHKEY", {"EXE_PATH"}},       {"PATHNAMEKEY", {"PATH_NAME"}},
             {"AUTHORKEY", {"AUTHOR"}},          {"TYPISTKEY", {"TYPIST"}},
             {"DOCTYPEKEY", {"DOC_TYPE"}},       {"MEDIAKEY", {"MEDIA_TYPE"}},
             {"USERDEF01KEY", {"USERDEF01"}},    {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},    {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},    {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},    {"USERDEF08KEY", {"USERDEF08"}},
         }},
        {"EXTERN01",
         "EXT",
         "EXTERN01",
         {
             {"EXTERN01_ID", Str, 10},
             {"STATUS", Str, 40},
             {"ADDRESS_ID", Str, 10},
             {"INTERNET_ID", Str, 10},
             {"INCOME_ID", Str, 10},
             {"EXPENSE_ID", Str, 10},
             {"PROCESS_ID", Str, 10},
             {"REVIEW_ID", Str, 10},
             {"OBJECT_ID", Str, 10},
             {"ALLOCATED_OBJECT", Str, 10},
             {"OBJECT_TYPE", Str, 100},
             {"AUTHOR", Str, 40},
             {"COUNTRY_ID", Str, 10},
             {"STATE", Str, 40},
             {"WHO", Str, 100},
             {"EMAIL_ADDR", Str, 70},
             {"SUBJECT", Str, 100},
             {"STANDARD_PARAGRAPH_ID", Str, 40},
             {"MAP_ID", Str, 10},
             {"MATTER", Str, 40},
             {"MEDIA_TYPE", Str, 100},
             {"OUTPUT_ITEM_ID", Str, 10},
             {"NOTE_ID", Str, 10},
             {"WEBPAGE_URL", Str, 200},
             {"WEB_TYPE", Str, 40},
             {"BARCODE_ID", Str, 10},
             {"TYPIST", Str, 40},
             {"BROWSER_PATH", Str, 200},
             {"INET_PHONE_PATH", Str, 200},
             {"MAIL_APPLICATION_PATH", Str, 200},
             {"WORDPROCESSOR_PATH", Str, 200},
             {"APPLICATION_PATH", Str, 200},
             {"VIEWER_PATH", Str, 200},
             {"DESCRIPTION_SHORT", Str, 100},
         },
         {{"DESCRIPTION_LONG", 10000}},
         {
             {"EXTERN01_KEY", {"EXTERN01_ID"}, true},
             {"STATUS_KEY", {"STATUS"}},
             {"ADDRESS_ID_KEY", {"ADDRESS_ID"}},
             {"INTERNET_ID_KEY", {"INTERNET_ID"}},
             {"INCOME_ID_KEY", {"INCOME_ID"}},
             {"EXPENSE_ID_KEY", {"EXPENSE_ID"}},
             {"PROCESS_ID_KEY", {"PROCESS_ID"}},
             {"REVIEW_ID_KEY", {"REVIEW_ID"}},
             {"OBJECT_ID_KEY", {"OBJECT_ID"}},
             {"ALLOCATED_OBJECT_ID_KEY", {"ALLOCATED_OBJECT"}},
             {"OBJECT_TYPE_KEY", {"OBJECT_TYPE"}},
             {"AUTHOR_KEY", {"AUTHOR"}},
             {"COUNTRY_ID_KEY", {"COUNTRY_ID"}},
             {"STATE_KEY", {"STATE"}},
             {"WHO_KEY", {"WHO"}},
             {"EMAIL_ADDR_KEY", {"EMAIL_ADDR"}},
             {"SUBJECT_KEY", {"SUBJECT"}},
             {"STANDARD_PARAGRAPH_ID_KEY", {"STANDARD_PARAGRAPH_ID"}},
             {"MAP_ID_KEY", {"MAP_ID"}},
             {"MATTER_KEY", {"MATTER"}},
             {"MEDIA_TYPE_KEY", {"MEDIA_TYPE"}},
             {"OUTPUT_ITEM_ID_KEY", {"OUTPUT_ITEM_ID"}},
             {"NOTE_ID_KEY", {"NOTE_ID"}},
             {"WEBPAGE_URL_KEY", {"WEBPAGE_URL"}},
             {"WEB_TYPE_KEY", {"WEB_TYPE"}},
             {"TYPIST_KEY", {"TYPIST"}},
             {"BARCODE_ID_KEY", {"BARCODE_ID"}},
             {"WORDPROCESSOR_PATH_KEY", {"WORDPROCESSOR_PATH"}},
             {"BROWSER_PATH_KEY", {"BROWSER_PATH"}},
             {"INET_PHONE_PATH_KEY", {"INET_PHONE_PATH"}},
             {"MAIL_APPLICATION_PATH_KEY", {"MAIL_APPLICATION_PATH"}},
             {"APPLICATION_PATH_KEY", {"APPLICATION_PATH"}},
             {"VIEWER_PATH_ID", {"VIEWER_PATH"}},
             {"DESCRIPTION_KEY", {"DESCRIPTION_SHORT"}},
         }},
        {"INCOME",
         "INC",
         "INCOME",
         {
             {"INCOME_ID", Str, 10},       {"DATE_ENTERED", Long},   {"DATE_UPDATED", Long},
             {"INCOME_CATEGORY", Str, 40}, {"DATE_OCCURED", Long},   {"PERIOD", Str, 100},
             {"AMOUNT", Dec, 11, 2},       {"TAX", Dec, 7, 2},       {"TAXTYPE", Str, 60},
             {"DATE_DUE", Long},           {"DETAILS", Str, 100},    {"PAID", Str, 1},
             {"DATE_RECEIVED", Long},      {"PART_PAYMENT", Str, 1}, {"ACCOUNT_NO", Str, 20},
             {"REFERENCE_NO", Str, 20},    {"JOURNAL_NO", Str, 20},  {"DOC_ID", Str, 10},
             {"PROCESS_ID", Str, 10},      {"ADDRESS_ID", Str, 10},  {"USERDEF01", Str, 100},
             {"USERDEF02", Str, 100},      {"USERDEF03", Str, 100},  {"USERDEF04", Str, 100},
             {"USERDEF05", Long},          {"USERDEF06", Long},      {"USERDEF07", Dec, 11, 4},
             {"USERDEF08", Dec, 11, 4},
         },
         {{"DESCRIPTION", 10000}},
         {
             {"INCOMEIDKEY", {"INCOME_ID"}, true},
             {"INCOMECATEGORYKEY", {"INCOME_CATEGORY"}},
             {"DATEOCCUREDKEY", {"DATE_OCCURED"}},
             {"PERIODKEY", {"PERIOD"}},
             {"AMOUNTKEY", {"AMOUNT"}},
             {"TAXTYPEKEY", {"TAXTYPE"}},
             {"TAXKEY", {"TAX"}},
             {"DATEDUEKEY", {"DATE_DUE"}},
             {"DATERECEIVEDKEY", {"DATE_RECEIVED"}},
             {"ACCOUNTNOKEY", {"ACCOUNT_NO"}},
             {"REFERENCENOKEY", {"REFERENCE_NO"}},
             {"JOURNALNOKEY", {"JOURNAL_NO"}},
             {"USERDEF01KEY", {"USERDEF01"}},
             {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},
             {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},
             {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},
             {"USERDEF08KEY", {"USERDEF08"}},
             {"DOCIDKEY", {"DOC_ID"}},
             {"PROCESS_IDKEY", {"PROCESS_ID"}},
             {"ADDRESSIDKEY", {"ADDRESS_ID"}},
         }},
        {"INCPART",
         "INC2",
         "INCPART",
         {
             {"INCOME_ID", Str, 10},
             {"AMOUNT", Dec, 11, 2},
             {"DATE_RECEIVED", Long},
             {"REFERENCE", Str, 20},
             {"USERDEF1", Str, 100},
             {"USERDEF2", Str, 100},
             {"USERDEF3", Str, 100},
             {"USERDEF4", Str, 100},
             {"USERDEF5", Long},
             {"USERDEF6", Long},
             {"USERDEF7", Dec, 11, 2},
             {"USERDEF8", Dec, 11, 2},
         },
         {{"NOTE", 10000}},
         {
             {"INCOMEIDKEY", {"INCOME_ID"}},
             {"AMOUNTKEY", {"AMOUNT"}},
             {"DATERECEIVEDKEY", {"DATE_RECEIVED"}},
             {"REFERENCEKEY", {"REFERENCE"}},
             {"UD1KEY", {"USERDEF1"}},
             {"UD2KEY", {"USERDEF2"}},
             {"UD3KEY", {"USERDEF3"}},
             {"UD4KEY", {"USERDEF4"}},
             {"UD5KEY", {"USERDEF5"}},
             {"UD6KEY", {"USERDEF6"}},
             {"UD7KEY", {"USERDEF7"}},
             {"UD8KEY", {"USERDEF8"}},
         }},
        {"EXPENSES",
         "EXP",
         "EXPENSES",
         {
             {"EXPENSE_ID", Str, 10},   {"DATE_ENTERED", Long},
             {"DATE_UPDATED", Long},    {"EXPENSE_CATEGORY", Str, 40},
             {"DATE_OCCURED", Long},    {"PERIOD", Str, 100},
             {"AMOUNT", Dec, 11, 2},    {"TAX", Dec, 7, 2},
             {"TAXTYPE", Str, 60},      {"DATE_DUE", Long},
             {"DETAILS", Str, 100},     {"PAID", Str, 1},
             {"DATE_PAID", Long},       {"PART_PAYMENT", Str, 1},
             {"ACCOUNT_NO", Str, 20},   {"REFERENCE_NO", Str, 20},
             {"JOURNAL_NO", Str, 20},   {"DOC_ID", Str, 10},
             {"PROCESS_ID", Str, 10},   {"ADDRESS_ID", Str, 10},
             {"USERDEF01", Str, 100},   {"USERDEF02", Str, 100},
             {"USERDEF03", Str, 100},   {"USERDEF04", Str, 100},
             {"USERDEF05", Long},       {"USERDEF06", Long},
             {"USERDEF07", Dec, 11, 4}, {"USERDEF08", Dec, 11, 4},
         },
         {{"DESCRIPTION", 10000}},
         {
             {"EXPENSEIDKEY", {"EXPENSE_ID"}, true},
             {"PERIODKEY", {"PERIOD"}},
             {"EXPENSECATEGORYKEY", {"EXPENSE_CATEGORY"}},
             {"DATEOCCUREDKEY", {"DATE_OCCURED"}},
             {"AMOUNTKEY", {"AMOUNT"}},
             {"TAXKEY", {"TAX"}},
             {"TAXTYPEKEY", {"TAXTYPE"}},
             {"DATEDUEKEY", {"DATE_DUE"}},
             {"DATERECEIVEDKEY", {"DATE_PAID"}},
             {"ACCOUNTNOKEY", {"ACCOUNT_NO"}},
             {"REFERENCENOKEY", {"REFERENCE_NO"}},
             {"JOURNALNOKEY", {"JOURNAL_NO"}},
             {"DOC_IDKEY", {"DOC_ID"}},
             {"PROCESSIDKEY", {"PROCESS_ID"}},
             {"ADDRESSIDKEY", {"ADDRESS_ID"}},
             {"USERDEF01KEY", {"USERDEF01"}},
             {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},
             {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},
             {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},
             {"USERDEF08KEY", {"USERDEF08"}},
         }},
        {"EXPPART",
         "EXP2",
         "EXPPART",
         {
             {"EXPENSE_ID", Str, 10},
             {"AMOUNT", Dec, 11, 2},
             {"DATE_PAID", Long},
             {"REFERENCE", Str, 20},
             {"USERDEF1", Str, 100},
             {"USERDEF2", Str, 100},
             {"USERDEF3", Str, 100},
             {"USERDEF4", Str, 100},
             {"USERDEF5", Long},
             {"USERDEF6", Long},
             {"USERDEF7", Dec, 11, 2},
             {"USERDEF8", Dec, 11, 2},
         },
         {{"NOTE", 10000}},
         {
             {"EXPENSEIDKEY", {"EXPENSE_ID"}},
             {"AMOUNTKEY", {"AMOUNT"}},
             {"DATEPAIDKEY", {"DATE_PAID"}},
             {"REFERENCEKEY", {"REFERENCE"}},
             {"UD1KEY", {"USERDEF1"}},
             {"UD2KEY", {"USERDEF2"}},
             {"UD3KEY", {"USERDEF3"}},
             {"UD4KEY", {"USERDEF4"}},
             {"UD5KEY", {"USERDEF5"}},
             {"UD6KEY", {"USERDEF6"}},
             {"UD7KEY", {"USERDEF7"}},
             {"UD8KEY", {"USERDEF8"}},
         }},
        {"PROCESS",
         "PRO",
         "PROCESS",
         {
             {"PROCESS_ID", Str, 10},
             {"DATE_ENTERED", Long},
             {"DATE_UPDATED", Long},
             {"PRIORITY", Str, 3},
             {"DOC_ID", Str, 10},
             {"DONE", Str, 1},
             {"MATTER", Str, 40},
             {"DETAILS", Str, 100},
             {"PROCESSED_BY", Str, 40},
             {"DATE_START_PL", Long},
             {"TIME_START_PL", Long},
             {"DATE_START_ACT", Long},
             {"TIME_START_ACT", Long},
             {"DATE_END_PL", Long},
             {"TIME_END_PL", Long},
             {"DATE_END_ACT", Long},
             {"TIME_END_ACTUAL", Long},
             {"DATE_START_MUST", Long},
             {"TIME_START_MUST", Long},
             {"DATE_END_MUST", Long},
             {"TIME_END_MUST", Long},
             {"HOURS_PLANNED", Dec, 7, 2},
             {"HOURS_ACTUAL", Dec, 7, 2},
             {"DURATION_ACTUAL", Dec, 7, 2},
             {"DURATION_TYPE", Str, 1},
             {"RESOURCE_NAME", Str, 60},
             {"TASK_COST_PLANNED", Dec, 11, 2},
             {"TASK_COST_ACTUAL", Dec, 11, 2},
             {"DEPARTMT", Str, 100},
             {"USERDEF01", Str, 100},
             {"USERDEF02", Str, 100},
             {"USERDEF03", Str, 100},
             {"USERDEF04", Str, 100},
             {"USERDEF05", Long},
             {"USERDEF06", Long},
             {"USERDEF07", Dec, 11, 4},
             {"USERDEF08", Dec, 11, 4},
         },
         {{"NOTE", 60000}},
         {
             {"PROCESSIDKEY", {"PROCESS_ID"}, true},
             {"PRIORITYKEY", {"PRIORITY"}},
             {"DOC_IDKEY", {"DOC_ID"}},
             {"MATTERKEY", {"MATTER"}},
             {"PROCESSEDBYKEY", {"PROCESSED_BY"}},
             {"DEPARTMENTKEY", {"DEPARTMT"}},
             {"DONEKEY", {"DONE"}},
             {"DATESTARTPLKEY", {"DATE_START_PL", "TIME_START_PL"}},
             {"DATESTARTMUSTKEY", {"DATE_START_MUST", "TIME_START_MUST"}},
             {"DATESTARTACTKEY", {"DATE_START_ACT", "TIME_START_ACT"}},
             {"DATEENDPLKEY", {"DATE_END_PL", "TIME_END_PL"}},
             {"DATEENDMUSTKEY", {"DATE_END_MUST", "TIME_END_MUST"}},
             {"DATEENDACTKEY", {"DATE_END_ACT", "TIME_END_ACTUAL"}},
             {"RESOURCESKEY", {"RESOURCE_NAME"}},
             {"PLANNEDTASKCOSTKEY", {"TASK_COST_PLANNED"}},
             {"ACTUALTASKCOSTKEY", {"TASK_COST_ACTUAL"}},
             {"USERDEF01KEY", {"USERDEF01"}},
             {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},
             {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},
             {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},
             {"USERDEF08KEY", {"USERDEF08"}},
             {"DATEENTEREDKEY", {"DATE_ENTERED", "DATE_UPDATED"}},
             {"DATEUPDATEDKEY", {"DATE_UPDATED"}},
         }},
        {"REVIEW",
         "REV",
         "REVIEW",
         {
             {"REVIEW_ID", Str, 10},
             {"DATE_ENTERED", Long},
             {"DATE_UPDATED", Long},
             {"DONE", Str, 1},
             {"DOC_ID", Str, 10},
             {"MATTER", Str, 40},
             {"DETAILS", Str, 100},
             {"REVIEWDATE", Long},
             {"REVIEWTIME", Long},
             {"REVIEWER", Str, 40},
             {"USERDEF01", Str, 100},
             {"USERDEF02", Str, 100},
             {"USERDEF03", Str, 100},
             {"USERDEF04", Str, 100},
             {"USERDEF05", Long},
             {"USERDEF06", Long},
             {"USERDEF07", Dec, 11, 4},
             {"USERDEF08", Dec, 11, 4},
         },
         {{"DESCRIPTION", 60000}},
         {
             {"REVIEWIDKEY", {"REVIEW_ID"}, true},
             {"DOCIDKEY", {"DOC_ID"}},
             {"MATTERKEY", {"MATTER"}},
             {"REVIEWDATEKEY", {"REVIEWDATE", "REVIEWTIME"}},
             {"REVIEWERKEY", {"REVIEWER"}},
             {"USERDEF01KEY", {"USERDEF01"}},
             {"USERDEF02KEY", {"USERDEF02"}},
             {"USERDEF03KEY", {"USERDEF03"}},
             {"USERDEF04KEY", {"USERDEF04"}},
             {"USERDEF05KEY", {"USERDEF05"}},
             {"USERDEF06KEY", {"USERDEF06"}},
             {"USERDEF07KEY", {"USERDEF07"}},
             {"USERDEF08KEY", {"USERDEF08"}},
             {"DATEENTEREDKEY", {"DATE_ENTERED", "DATE_UPDATED"}},
             {"DATEUPDATEDKEY", {"DATE_UPDATED"}},
         }},

    };
    return files;
}

// Stable storage for the names that the derived layouts make up ("V1_NET").
const char* keepName(std::deque<QByteArray>& store, const QByteArray& name)
{
    store.push_back(name);
    return store.back().constData();
}

struct UpgradeLayouts
{
    std::deque<QByteArray> names;
    std::deque<FileDecl> decls;
    std::vector<const FileDecl*> all;
    const FileDecl* version = nullptr;
    const FileDecl* probe = nullptr;

    UpgradeLayouts()
    {
        const std::vector<FileDecl>& cat = catalogue();
        // Version 1 of the eleven catalogue and e-mail files: the current layout
        // under the prefix "V1_" + prefix. NETFILES version 1 has the two keys
        // that version 2 extends by the item and web-page IDs with one component.
        for (size_t i = 0; i < kUpgradable; ++i) {
            FileDecl d = cat[i];
            d.prefix = keepName(names, "V1_" + QByteArray(cat[i].prefix));
            if (QByteArray(cat[i].label) == "NETFILES") {
                for (KeyDecl& k : d.keys) {
                    if (QByteArray(k.label).compare("NetFileIDKey", Qt::CaseInsensitive) == 0)
                        k = {"NETFILEIDKEY", {"NETFILE_ID"}, true};
                    else if (QByteArray(k.label) == "FILENAMEKEY")
                        k = {"FILENAMEKEY", {"FILE_NAME"}, false};
                }
            }
            decls.push_back(std::move(d));
            all.push_back(&decls.back());
        }
        // Version 2 of NETFILES, the target of its conversion: the current layout.
        const FileDecl* netfiles = Dictionary::file(QStringLiteral("NETFILES"));
        FileDecl v2 = *netfiles;
        v2.prefix = "V2_NET1";
        decls.push_back(std::move(v2));
        all.push_back(&decls.back());

        // The version file: one record per file label with the layout version
        // of its data on disk.
        decls.push_back({"File.upg",
                         "O_UPG",
                         "Version",
                         {{"FILELABEL", CStr, 255}, {"FILENAME", CStr, 255}, {"FILEVERSION", Long}},
                         {},
                         {{"KEYFILELABELNAME", {"FILELABEL", "FILENAME"}, true}}});
        version = &decls.back();
        all.push_back(version);

        // The one-byte probe file the upgrade writes and deletes at its end.
        decls.push_back({"FileUpg.$$$", "UPG_PROBE", "Probe", {{"ABYTE", Byte}}, {}, {}});
        probe = &decls.back();
        all.push_back(probe);
    }

    // The first eleven catalogue files carry a layout version.
    static constexpr size_t kUpgradable = 11;
};

const UpgradeLayouts& upgrades()
{
    static const UpgradeLayouts layouts;
    return layouts;
}

const FileDecl* findIn(const std::vector<const FileDecl*>& files, const QString& name,
                       const char* FileDecl::*member)
{
    for (const FileDecl* f : files)
        if (name.compare(QLatin1String(f->*member), Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

} // namespace

const std::vector<const FileDecl*>& Dictionary::files(Edition edition)
{
    static const auto build = [](bool viewer) {
        std::vector<const FileDecl*> list;
        for (const FileDecl& f : catalogue())
            if (!viewer || QByteArray(f.label) != "EMCATEG")
                list.push_back(&f);
        return list;
    };
    static const std::vector<const FileDecl*> full = build(false);
    static const std::vector<const FileDecl*> viewer = build(true);
    return edition == Edition::Viewer ? viewer : full;
}

const FileDecl* Dictionary::file(const QString& label, Edition edition)
{
    return findIn(files(edition), label, &FileDecl::label);
}

const FileDecl* Dictionary::fileByPrefix(const QString& prefix, Edition edition)
{
    return findIn(files(edition), prefix, &FileDecl::prefix);
}

const std::vector<const FileDecl*>& Dictionary::upgradeLayouts()
{
    return upgrades().all;
}

const FileDecl* Dictionary::upgradeLayout(const QString& prefix)
{
    return findIn(upgrades().all, prefix, &FileDecl::prefix);
}

const FileDecl& Dictionary::versionFile()
{
    return *upgrades().version;
}

const FileDecl& Dictionary::probeFile()
{
    return *upgrades().probe;
}

} // namespace koral
