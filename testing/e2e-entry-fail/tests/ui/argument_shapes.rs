// Arguments of the wrong shape or with an unknown name.

#[velkor::main(flavor("local"))]
async fn list_item() {}

#[velkor::main(runtime::flavor = "local")]
async fn name_is_no_identifier() {}

#[velkor::main(flavor = current_thread)]
async fn value_is_no_literal() {}

#[velkor::main(core_threads = 4)]
async fn retired_option_name() {}

#[velkor::main(Runtime = 1)]
async fn unknown_option_name() {}

#[velkor::test(multi_thread)]
async fn bare_flavor_name() {}

#[velkor::test(flavor)]
async fn bare_option_name() {}

#[velkor::test(local)]
async fn bare_unknown_name() {}

#[velkor::main(flavor = "local" name = "x")]
async fn missing_comma() {}

fn main() {
    list_item();
    name_is_no_identifier();
    value_is_no_literal();
    retired_option_name();
    unknown_option_name();
    missing_comma();
}
