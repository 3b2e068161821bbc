import { Component, type ErrorInfo, type ReactNode } from 'react';
import { logFrontendError, RENDER_FAILURE_CODE } from '@/lib/logger';

interface State {
  error: Error | null;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('Uncaught error:', error, info.componentStack);
    logFrontendError(RENDER_FAILURE_CODE, error?.message || 'Render failure without a message', {
      name: error?.name,
      stack: error?.stack ?? null,
      componentStack: info.componentStack ?? null,
    });
  }

  render() {
    if (!this.state.error) return this.props.children;
    return (
      <div className="flex min-h-screen items-center justify-center bg-background p-6">
        <div className="flex w-full max-w-md flex-col items-center gap-4 text-center">
          <h1 className="text-xl font-semibold">Something went wrong</h1>
          <p className="text-sm text-muted-foreground">{this.state.error.message || 'An unexpected error occurred.'}</p>
          <button
            type="button"
            className="rounded-xl bg-primary px-4 py-2 text-sm text-primary-foreground"
            onClick={() => this.setState({ error: null })}
          >
            Try again
          </button>
        </div>
      </div>
    );
  }
}
