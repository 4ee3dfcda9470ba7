// The target that precompiles one shared header.
int main()
{
    return 0;
}
