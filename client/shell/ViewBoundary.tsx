import { Component, type ComponentChildren } from "preact";

interface ViewBoundaryProps {
  children: ComponentChildren;
  /** Shown instead of the children once they have thrown. */
  fallback: ComponentChildren;
  onError(error: unknown): void;
}

/**
 * Catches what a view throws while rendering, so that one bad record cannot leave a blank window: the
 * error is reported once and the fallback stays until the boundary is mounted afresh (give it a key).
 */
export class ViewBoundary extends Component<ViewBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    this.props.onError(error);
  }

  render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
