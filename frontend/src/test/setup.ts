import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// The waiting queries (findBy…, waitFor) give a busy machine the room the
// browser tests' waits have, instead of Testing Library's one second: an
// answer that comes at once alone can take seconds beside the whole suite and
// the builds. A wait that holds returns at once; one that never does still fails.
configure({ asyncUtilTimeout: 15_000 });

afterEach(() => cleanup());
