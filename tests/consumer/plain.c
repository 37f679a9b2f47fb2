/* A source of consumer that includes nothing the kit generates, added after the calls: a
 * changed drawing recompiles it only where the compiler names no headers it reads. */
int consumer_plain(void);

int consumer_plain(void)
{
    return 0;
}
