// The reference of the start-up figure: a C++ program that does nothing, linked as the
// viewer is as far as the C and C++ run-time libraries go (both loaded, see CMakeLists).
int main() { return 0; }
