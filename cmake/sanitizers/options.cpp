// Default run-time options of the sanitizers, read by their run-time library
// at start-up; options given in the environment come after these and win.

extern "C" {

const char* __asan_default_options()
{
    return "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

const char* __lsan_default_options()
{
    return "suppressions=" KV73_LSAN_SUPPRESSIONS;
}
}
