// The embedded engine keeps its character-set tables (ICU) and plugin state for the life of the
// process and frees them in no order the leak checker sees; only those are left out of its report.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n";
}
